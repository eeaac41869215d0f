// Quorvane - writes the program's icon as an XPM file for the desktop.
//
//     quorvane-write-icon FILE
//
// The icon is drawn in code for the windows; this gives the desktop entry
// the same picture.
#include "ui/ApplicationIcon.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    auto const& icon = ui::ApplicationIcon();

    // One letter a colour; '.' for the transparent pixels.
    std::map<std::string, char> letters;
    std::vector<std::string> rows;
    for (int y = 0; y < icon.height; ++y) {
        std::string row;
        for (int x = 0; x < icon.width; ++x) {
            auto const* pixel = &icon.rgba[static_cast<std::size_t>((y * icon.width + x) * 4)];
            std::string colour = "None";
            if (pixel[3] != 0) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "#%02X%02X%02X", pixel[0], pixel[1], pixel[2]);
                colour = hex;
            }
            auto [entry, added] = letters.try_emplace(colour, static_cast<char>('a' + letters.size()));
            (void)added;
            row.push_back(colour == "None" ? '.' : entry->second);
        }
        rows.push_back(row);
    }

    FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "/* XPM */\nstatic char const* quorvane[] = {\n\"%d %d %zu 1\",\n", icon.width, icon.height,
        letters.size());
    for (auto const& [colour, letter] : letters)
        std::fprintf(out, "\"%c c %s\",\n", colour == "None" ? '.' : letter, colour.c_str());
    for (std::size_t i = 0; i < rows.size(); ++i)
        std::fprintf(out, "\"%s\"%s\n", rows[i].c_str(), i + 1 < rows.size() ? "," : "");
    std::fprintf(out, "};\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
