/*
 * Builds the command table from commands.def, which is included twice: first to declare each
 * handler, then to add one ConsoleCommand per entry, in file order.
 */
#include "commands.h"

#include "texts.h"

#define VANTOR_COMMAND(name, arguments, summary, handler) int handler(int argc, char** argv);
#include "commands.def"
#undef VANTOR_COMMAND

const std::vector<ConsoleCommand>& console_commands() {
    static const std::vector<ConsoleCommand> commands = {
#define VANTOR_COMMAND(name, arguments, summary, handler) {name, arguments, summary, handler},
#include "commands.def"
#undef VANTOR_COMMAND
    };
    return commands;
}
