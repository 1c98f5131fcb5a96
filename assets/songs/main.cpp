// Writes the playlist's MIDI files into a data folder, or lists what it would write.
#include "catalogue.hpp"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace {

// Returns 2 so that a calling script can tell a wrong command line from a failed run, which ends
// with 1.
int usage() {
    std::fprintf(stderr, "usage: glimmerfall_songgen DATA_DIR | --list\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    using namespace glimmerfall::songs;
    if (argc != 2) {
        return usage();
    }
    const std::string_view arg = argv[1];
    try {
        // Listing still composes each song, because the length in seconds comes from its notes and
        // tempi, but it touches no files.
        if (arg == "--list") {
            // number, file, seconds and title, tab-separated, for scripts that measure the songs
            for (const auto &entry : catalogue()) {
                const Song song = compose(entry);
                std::printf("%d\t%s\t%.2f\t%s\n", entry.number, entry.file.c_str(),
                            durationSeconds(song), song.title.c_str());
            }
            return 0;
        }
        const std::filesystem::path dataDir(arg);
        for (const auto &entry : catalogue()) {
            const Song song = compose(entry);
            const Bytes bytes = renderSmf(song);
            const auto path = dataDir / entry.file;
            // An output stream does not create missing directories, so they are made first.
            // Existing ones are left as they are, and a failure throws into the handler below.
            std::filesystem::create_directories(path.parent_path());
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char *>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
            // A stream that failed to open ignores the write and stays failed, so this one test
            // also covers the open.
            if (!out) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
            std::printf("%-18s %6.1f s  %s\n", entry.file.c_str(), durationSeconds(song),
                        song.title.c_str());
        }
    } catch (const std::exception &error) {
        // Stops at the first error. Files already written for earlier entries stay on disk.
        std::fprintf(stderr, "glimmerfall_songgen: %s\n", error.what());
        return 1;
    }
    return 0;
}
