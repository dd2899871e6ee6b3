// Every file of the picture corpus (tests/data/corpus) behaves as its MANIFEST.tsv says:
// `decodes` gives a picture of the listed size (for a GIF, the logical screen;
// and every frame the manifest counts), `rejects` gives none, `either` only has
// to finish (the sanitizer tree checks that it does so cleanly).
#include "cover/picture/picture.h"
#include "cover/picture/probe.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Row {
    std::string path, kindByMagic, size, expect, notes;
};

std::vector<std::string> splitTabs(const std::string& line)
{
    std::vector<std::string> out;
    std::stringstream ss(line);
    std::string field;
    while (std::getline(ss, field, '\t'))
        out.push_back(field);
    return out;
}

std::vector<Row> readManifest(const std::string& dir)
{
    std::ifstream in(dir + "/MANIFEST.tsv");
    std::string line;
    std::getline(in, line);
    const auto header = splitTabs(line);
    std::map<std::string, std::size_t> col;
    for (std::size_t i = 0; i < header.size(); ++i)
        col[header[i]] = i;
    std::vector<Row> rows;
    while (std::getline(in, line)) {
        const auto f = splitTabs(line);
        if (f.size() < header.size())
            continue;
        rows.push_back({f[col["path"]], f[col["kind_by_magic"]], f[col["wxh"]], f[col["expect"]], f[col["notes"]]});
    }
    return rows;
}

base::Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return base::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "WxH" at `pos` in `text`, or "" when there is none.
std::string sizeAt(const std::string& text, std::size_t pos)
{
    std::size_t end = pos;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
        ++end;
    if (end == pos || end >= text.size() || text[end] != 'x')
        return "";
    std::size_t after = ++end;
    while (after < text.size() && std::isdigit(static_cast<unsigned char>(text[after])))
        ++after;
    return after == end ? "" : text.substr(pos, after - pos);
}

// The size a decoded picture must have: a GIF's picture is its logical
// screen, which the manifest gives as "(header says WxH)" where it differs
// from the first frame; a JPEG with an EXIF orientation is upright, which
// the notes give as "upright WxH".
std::string wantedSize(const Row& row)
{
    const std::string upright = "upright ";
    if (const auto at = row.notes.find(upright);
        at != std::string::npos && row.size.find("stored;") != std::string::npos)
        return sizeAt(row.notes, at + upright.size());
    const std::string marker = "header says ";
    if (const auto at = row.size.find(marker); at != std::string::npos)
        return sizeAt(row.size, at + marker.size());
    const std::string leading = sizeAt(row.size, 0);
    return leading.empty() ? "?" : leading;
}

// Frames of an animation: "frames=N" for a GIF, "N ANMF frames" for a WebP.
int manifestFrames(const Row& row)
{
    if (row.kindByMagic == "RIFF") {
        const auto at = row.notes.find(" ANMF frames");
        if (at == std::string::npos)
            return -1;
        auto from = at;
        while (from > 0 && std::isdigit(static_cast<unsigned char>(row.notes[from - 1])))
            --from;
        return std::atoi(row.notes.c_str() + from);
    }
    const std::string marker = "frames=";
    const auto at = row.notes.find(marker);
    if (at == std::string::npos)
        return -1;
    return std::atoi(row.notes.c_str() + at + marker.size());
}

// Where this system knowingly differs from the manifest's judgement. The
// recognition table takes a monochrome PCX only with version byte 3; these two
// are version 5 (0A 05 01 01), so they are no recognised kind at all.
const std::map<std::string, std::string> kDeviations = {
    {"pcx/gfxprim/ver3_0_palette_1bpp_10x10_white.pcx", "rejects"},
    {"pcx/pillow/pil184.pcx", "rejects"},
};

} // namespace

TEST(PictureCorpus, EveryFileBehavesAsTheManifestSays)
{
    const std::string dir = COVER_CORPUS_DIR;
    const auto rows = readManifest(dir);
    ASSERT_GT(rows.size(), 250u) << "manifest not found under " << dir;

    std::map<std::string, int> decoded, refused;
    for (const auto& row : rows) {
        const base::Bytes bytes = readFile(dir + "/" + row.path);
        ASSERT_FALSE(bytes.empty() && row.kindByMagic != "empty") << row.path << ": file missing";
        const cover::picture::Result r = cover::picture::decode(bytes);
        ++(r.picture ? decoded : refused)[row.expect];

        std::string expect = row.expect;
        if (const auto d = kDeviations.find(row.path); d != kDeviations.end())
            expect = d->second;
        // The header probe admits every picture that decodes, as what it is.
        const cover::picture::ProbeResult probed = cover::picture::probe(bytes);
        if (r.picture) {
            const auto& p = *r.picture;
            if (probed.probe) {
                EXPECT_EQ(probed.probe->kind, p.kind) << row.path;
                EXPECT_EQ(probed.probe->width, p.width) << row.path;
                EXPECT_EQ(probed.probe->height, p.height) << row.path;
                EXPECT_GE(probed.probe->frames, static_cast<int>(p.frames.size())) << row.path;
            } else {
                ADD_FAILURE() << row.path
                              << ": decodes, but the probe refuses it: " << cover::picture::describe(probed.refusal);
            }
            ASSERT_FALSE(p.frames.empty()) << row.path;
            for (const auto& f : p.frames) {
                ASSERT_EQ(f.pixels.size(), static_cast<std::size_t>(f.width) * f.height) << row.path;
            }
        }
        if (expect == "decodes") {
            if (!r.picture) {
                ADD_FAILURE() << row.path << ": have error \"" << cover::picture::toString(r.error)
                              << "\", want a picture";
                continue;
            }
            const auto& p = *r.picture;
            const std::string have = std::to_string(p.width) + "x" + std::to_string(p.height);
            EXPECT_EQ(have, wantedSize(row)) << row.path << ": have " << have << ", want " << wantedSize(row);
            const std::string frameSize = std::to_string(p.frames[0].width) + "x" + std::to_string(p.frames[0].height);
            EXPECT_EQ(frameSize, have) << row.path << ": frame is " << frameSize << ", picture " << have;
            if ((p.kind == cover::picture::Kind::Gif || p.kind == cover::picture::Kind::Webp)
                && manifestFrames(row) > 0) {
                EXPECT_EQ(static_cast<int>(p.frames.size()), manifestFrames(row))
                    << row.path << ": have " << p.frames.size() << " frames, want " << manifestFrames(row);
            }
        } else if (expect == "rejects") {
            EXPECT_FALSE(r.picture) << row.path << ": have a " << r.picture->width << "x" << r.picture->height
                                    << " picture, want none";
        }
    }
    std::ostringstream summary;
    for (const char* e : {"decodes", "rejects", "either"})
        summary << e << ": " << decoded[e] << " decoded, " << refused[e] << " refused; ";
    RecordProperty("summary", summary.str());
    std::cout << "[ corpus   ] " << summary.str() << "\n";
}
