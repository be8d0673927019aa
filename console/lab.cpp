// ym2413-vantor lab: the voice lab alone as ym2413_lab.html in the current
// directory, written under a temporary name and put in place only when complete.
#include "commands.h"
#include "platform.h"
#include "texts.h"

#include <cstdio>
#include <cstring>

// The lab page (lab/page.html with the lab's parts inlined), built in.
extern const char LAB_PAGE[];

int run_lab_command(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        return console_command_help("lab", TEXT_LAB_ABOUT);
    }
    if (argc != 1) {
        return console_bad_command_usage("lab", TEXT_CONSOLE_EXPECTED, "lab");
    }
    ReplacingFile file;
    if (!file.create(LAB_PAGE_NAME)) {
        std::fprintf(stderr, "%s: %s: %s\n", TEXT_CONSOLE_NAME, LAB_PAGE_NAME, TEXT_CANNOT_CREATE);
        return 1;
    }
    if (!file.write(LAB_PAGE, uint32_t(std::strlen(LAB_PAGE))) || !file.close() || !file.commit()) {
        std::fprintf(stderr, "%s: %s: %s\n", TEXT_CONSOLE_NAME, LAB_PAGE_NAME, TEXT_CANNOT_WRITE);
        return 1;
    }
    std::printf("%s %s\n", TEXT_ATLAS_WROTE, LAB_PAGE_NAME);
    return 0;
}
