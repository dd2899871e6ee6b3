/*
 * Cuts the built page at its two markers once and fills it for each request: link-preview tags go
 * where the head marker stood, and a JSON script with the presets and the given texts goes where
 * the data marker stood. parse() checks the markers and keeps the three pieces between them;
 * fill() joins those pieces around the generated text. The escapers below give the query
 * (percent-encoding), attribute values and script JSON, and publicBase() and linkableHost() vet
 * the addresses that links are built from.
 */
#include "serve/page.h"

#include "render/text_keys.h"

#include <cstdio>

namespace serve {

namespace {

// Where `marker` stands in `html` as the only one, on a line of its own;
// npos with the reason in `error` otherwise.
std::size_t markerAt(std::string_view html, std::string_view marker, std::string& error)
{
    const std::size_t at = html.find(marker);
    if (at == std::string_view::npos) {
        error = "the page has no " + std::string(marker);
        return at;
    }
    // Searching again from one past the first hit also catches a second copy that overlaps the
    // first.
    if (html.find(marker, at + 1) != std::string_view::npos) {
        error = "the page has " + std::string(marker) + " more than once";
        return std::string_view::npos;
    }
    // The line runs from just after the previous newline (or the start of the text) to the next
    // newline (or the end).
    const std::size_t lineStart = html.rfind('\n', at) == std::string_view::npos ? 0 : html.rfind('\n', at) + 1;
    std::size_t lineEnd = html.find('\n', at);
    if (lineEnd == std::string_view::npos)
        lineEnd = html.size();
    const std::string_view before = html.substr(lineStart, at - lineStart);
    const std::string_view after = html.substr(at + marker.size(), lineEnd - at - marker.size());
    // Only spaces and tabs may come before the marker, and a `\r` may also follow it so CRLF pages
    // pass. So "  <!--cover-head-->\r\n" is taken, while "<title><!--cover-head-->" is refused.
    if (before.find_first_not_of(" \t") != std::string_view::npos
        || after.find_first_not_of(" \t\r") != std::string_view::npos) {
        error = "the page's " + std::string(marker) + " is not on a line of its own";
        return std::string_view::npos;
    }
    return at;
}

// Runs of white space as one space, none at the ends, and at most `limit`
// characters (code points), an ellipsis marking a cut: a text as a link
// preview's one-line title shows it.
std::string oneLine(std::string_view utf8, std::size_t limit)
{
    std::string out;
    std::size_t chars = 0;
    bool space = false;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            // A space is only remembered once something has been written, and it is written just
            // before the next character. This drops leading and trailing white space.
            space = !out.empty();
            continue;
        }
        // A byte that is not 10xxxxxx starts a code point. Only these bytes are counted;
        // continuation bytes are copied after their lead byte.
        const bool starts = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (starts) {
            // The cut happens only when a character past the limit would start, so a text of
            // exactly `limit` characters has no ellipsis. With limit 2, "ab c" gives "ab…".
            if (chars == limit)
                return out + "…";
            if (space)
                out += ' ';
            space = false;
            ++chars;
        }
        out += c;
    }
    return out;
}

// The RFC 3986 unreserved set: the only bytes that percent-encoding leaves as they are.
bool unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

std::string percentEncoded(std::string_view text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (unreserved(c)) {
            out += ch;
        } else {
            // Each other byte becomes %XX with upper-case digits, so a multibyte character is
            // encoded byte by byte: a space gives %20, and "é" (C3 A9) gives %C3%A9.
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace

std::optional<PageTemplate> PageTemplate::parse(std::string_view html, std::string& error)
{
    const std::size_t head = markerAt(html, kHeadMarker, error);
    if (head == std::string_view::npos)
        return std::nullopt;
    const std::size_t data = markerAt(html, kDataMarker, error);
    if (data == std::string_view::npos)
        return std::nullopt;
    if (data < head) {
        error = "the page's " + std::string(kDataMarker) + " comes before its " + std::string(kHeadMarker);
        return std::nullopt;
    }
    PageTemplate page;
    // Only the markers are dropped. The marker line's indentation stays at the end of head_, and
    // the newline after the data marker begins tail_.
    page.head_ = html.substr(0, head);
    page.middle_ = html.substr(head + kHeadMarker.size(), data - head - kHeadMarker.size());
    page.tail_ = html.substr(data + kDataMarker.size());
    return page;
}

std::string PageTemplate::fill(const std::string& base, const PageTexts& texts,
                               const std::array<std::string, 6>& presets) const
{
    const std::string query = shareQuery(texts);
    const std::string pageUrl = base + "/" + (query.empty() ? "" : "?" + query);
    const std::string imageUrl = base + "/cover.jpg?fit=1" + (query.empty() ? "" : "&" + query);
    // A given text wins over the preset, even when it is empty.
    const std::string subject = oneLine(texts[1] ? *texts[1] : presets[1], 40);
    const std::string volume = oneLine(texts[2] ? *texts[2] : presets[2], 40);
    const std::string title = subject.empty() ? "封面工坊" : "封面工坊 · " + subject;
    // With both texts empty, the lone space is dropped and `named` is empty, so the description
    // has no 《》 prefix.
    const std::string named = oneLine(subject + " " + volume, 80);
    const std::string description =
        (named.empty() ? "" : "《" + named + "》：") + "在手机上做一张自己的课本封面，换上你的字和照片。";

    std::string out = head_;
    auto tag = [&out](const char* start, const char* name, const std::string& value) {
        // `start` ends with the attribute's opening quote, so each call writes `<meta
        // property="og:title" content="…">` and a newline.
        out += std::string(start) + name + "\" content=\"" + htmlAttribute(value) + "\">\n";
    };
    out += "<link rel=\"canonical\" href=\"" + htmlAttribute(pageUrl) + "\">\n";
    tag("<meta property=\"", "og:type", "website");
    tag("<meta property=\"", "og:title", title);
    tag("<meta property=\"", "og:description", description);
    tag("<meta property=\"", "og:url", pageUrl);
    tag("<meta property=\"", "og:image", imageUrl);
    tag("<meta property=\"", "og:image:type", "image/jpeg");
    tag("<meta property=\"", "og:image:width", "560");
    tag("<meta property=\"", "og:image:height", "816");
    tag("<meta name=\"", "twitter:card", "summary_large_image");
    tag("<meta name=\"", "twitter:image", imageUrl);
    out.pop_back(); // the marker's own line ends it

    out += middle_;
    out += "<script type=\"application/json\" id=\"cover-data\">{\"presets\":{";
    // Every preset is written, empty ones too, in kTextKeys order.
    for (std::size_t i = 0; i < presets.size(); ++i)
        out += std::string(i ? "," : "") + "\"" + render::kTextKeys[i] + "\":" + scriptJsonString(presets[i]);
    out += "},\"texts\":{";
    bool first = true;
    // Texts that were not given are skipped, so `first` decides the commas instead of the index.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (!texts[i])
            continue;
        out += std::string(first ? "" : ",") + "\"" + render::kTextKeys[i] + "\":" + scriptJsonString(*texts[i]);
        first = false;
    }
    out += "}}</script>";
    out += tail_;
    return out;
}

std::string shareQuery(const PageTexts& texts)
{
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (texts[i])
            out += (out.empty() ? "" : "&") + std::string(render::kTextKeys[i]) + "=" + percentEncoded(*texts[i]);
    return out;
}

std::string htmlAttribute(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        // Both quote kinds are escaped, so the value also fits an attribute in single quotes.
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string scriptJsonString(std::string_view utf8)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto u = static_cast<unsigned char>(utf8[i]);
        char escaped[8];
        if (u == '"' || u == '\\') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u < 0x20 || u == '<' || u == '>' || u == '&' || u == 0x7f) {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else if (u == 0xE2 && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0x80
                   && (static_cast<unsigned char>(utf8[i + 2]) == 0xA8
                       || static_cast<unsigned char>(utf8[i + 2]) == 0xA9)) {
            // U+2028 and U+2029 end a line in older script parsers.
            out += static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            // This skips the two bytes that were just written as the escape.
            i += 2;
        } else {
            out += static_cast<char>(u);
        }
    }
    return out + "\"";
}

bool linkableHost(std::string_view host)
{
    // A host that is empty or longer than 255 bytes is refused before its characters are checked.
    if (host.empty() || host.size() > 255)
        return false;
    for (const char c : host) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.'
            || c == '-' || c == ':' || c == '[' || c == ']';
        if (!ok)
            return false;
    }
    return true;
}

std::optional<std::string> publicBase(std::string_view url)
{
    std::size_t schemeEnd = 0;
    // `rfind(prefix, 0) == 0` tests for a prefix. Only lower-case schemes are taken.
    if (url.rfind("http://", 0) == 0)
        schemeEnd = 7;
    else if (url.rfind("https://", 0) == 0)
        schemeEnd = 8;
    else
        return std::nullopt;
    const std::size_t slash = url.find('/', schemeEnd);
    // The host runs to the first slash after the scheme. A user part, query or fragment with no
    // path before it leaves '@', '?' or '#' in it, and linkableHost() refuses those.
    const std::string_view host =
        url.substr(schemeEnd, slash == std::string_view::npos ? std::string_view::npos : slash - schemeEnd);
    if (!linkableHost(host))
        return std::nullopt;
    std::string_view path = slash == std::string_view::npos ? std::string_view() : url.substr(slash);
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        // The path may hold unreserved characters, '%', the sub-delimiters, ':', '@' and '/'. It
        // may not hold '?' or '#', so no query or fragment gets through.
        if (!unreserved(u) && std::string_view("/%!$&'()*+,;=:@").find(c) == std::string_view::npos)
            return std::nullopt;
    }
    while (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    return std::string(url.substr(0, schemeEnd)) + std::string(host) + std::string(path);
}

} // namespace serve
