// Writes a C++ source that holds a file's bytes as a read-only array, so that
// built-in data (the stored layout, pictures, skins, the engine image) lives
// inside the executable.
//   embed <input> <output.cpp> <symbol>
// defines: extern "C++" const unsigned char <symbol>[]; const std::size_t <symbol>_size;
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: embed <input> <output.cpp> <symbol>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "embed: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::vector<unsigned char> data{std::istreambuf_iterator<char>(in), {}};
    const std::string sym = argv[3];
    std::string out = "#include <cstddef>\n\nalignas(16) extern const unsigned char " + sym + "[] = {";
    out.reserve(out.size() + data.size() * 5 + 256);
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i % 20 == 0)
            out += "\n";
        out += std::to_string(data[i]);
        out += ',';
    }
    // A zero array is not allowed; the size below tells the truth.
    if (data.empty())
        out += "0";
    out += "\n};\nextern const std::size_t " + sym + "_size = " + std::to_string(data.size()) + ";\n";
    std::ofstream o(argv[2], std::ios::binary);
    o << out;
    return o ? 0 : 1;
}
