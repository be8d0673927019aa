// Every command against what a hostile user gives it: targets that are not
// regular files, links, names that are not UTF-8, two outputs that are one
// file, outputs that cannot all be written, huge sizes, crafted
// descriptions, FIFOs as inputs and a full standard output. Each case says
// what the program must answer and checks that nothing it was not asked
// to write has changed, and that no temporary file is left.
#include "run.h"
#include "scratch.h"
#include "texts.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// The voice command with its eight byte arguments, shared by every voice case; voice_with copies
// it and appends the outputs under test.
const std::vector<std::string> VOICE = {"voice", "20", "21", "00", "00", "F0", "F0", "00", "0F"};

std::vector<std::string> voice_with(const std::vector<std::string>& more) {
    std::vector<std::string> args = VOICE;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// A sweep of mod.ML over 0-3 at 100 samples per step into target; the cases expect its description
// beside it under the same name ending in .json, which is why x.json collides with itself and
// both.wav with both.json.
std::vector<std::string> sweep_to(const std::string& target) {
    return {"--vary", "mod.ML=0-3", "--samples", "100", "-o", target};
}

// What stands at a name: its type, and a regular file's content or a
// link's target.
std::string what_is(const std::string& path) {
    struct stat status = {};
    // lstat, not stat, so a link is recorded as itself; a name that is not there reads as
    // "missing", the same word expect_case uses for a name gone after the run.
    if (lstat(path.c_str(), &status) != 0) {
        return "missing";
    }
    if (S_ISLNK(status.st_mode)) {
        char target[4096];
        // readlink writes no terminating zero, so its returned length builds the string; a failed
        // call (-1) is clamped to 0 and gives just "link to ".
        const ssize_t length = readlink(path.c_str(), target, sizeof target);
        return "link to " + std::string(target, size_t(std::max<ssize_t>(length, 0)));
    }
    if (S_ISREG(status.st_mode)) {
        // The content is part of the answer, so rewriting a file in place shows up as a change
        // even when its type stays the same.
        return "file " + read_file(path);
    }
    // Other kinds compare by type alone, so a FIFO, socket or device counts as untouched as long
    // as the same kind stays at the same name.
    return S_ISDIR(status.st_mode)    ? "directory"
           : S_ISCHR(status.st_mode)  ? "character device"
           : S_ISFIFO(status.st_mode) ? "FIFO"
           : S_ISSOCK(status.st_mode) ? "socket"
                                      : "other";
}

// Everything in the directory and in its directories, by relative name.
std::map<std::string, std::string> snapshot(const std::string& dir, const std::string& prefix = "") {
    std::map<std::string, std::string> all;
    // prefix is empty or ends in "/", so keys read like "sticky/l.wav"; a directory that cannot be
    // opened adds nothing rather than failing.
    DIR* listing = opendir((dir + "/" + prefix).c_str());
    if (listing == nullptr) {
        return all;
    }
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string relative = prefix + name;
        all[relative] = what_is(dir + "/" + relative);
        // Only real directories are entered: what_is reports a link to a directory as a link, so
        // the walk cannot loop or leave the folder.
        if (all[relative] == "directory") {
            const std::map<std::string, std::string> inner = snapshot(dir, relative + "/");
            // insert keeps existing keys, though inner names all carry this directory's prefix and
            // so cannot clash with names already listed.
            all.insert(inner.begin(), inner.end());
        }
    }
    closedir(listing);
    return all;
}

bool is_root() {
    // Effective user 0; mknod for device nodes and lchown need it, so those cases skip otherwise.
    return geteuid() == 0;
}

// The folder every case starts from: old files, a directory where a file
// would go, FIFOs, a socket, links, a device node (as root) and a small
// described sweep, s.wav.
struct Folder {
    // Builds the fixtures first, then runs a real sweep in the folder so s.wav and s.json exist;
    // vol=0,15 at 10 samples gives two steps, which is why the crafted cases look for "steps": 2
    // and "samples_per_step": 10.
    Folder() {
        write_file(dir.file("old.wav"), "old wav");
        write_file(dir.file("dj.wav"), "old dj");
        mkdir(dir.file("dj.json").c_str(), 0755);
        mkdir(dir.file("d").c_str(), 0755);
        // Nothing ever writes to these FIFOs, so a program that opened one for reading would block
        // there; the cases expect a refusal instead.
        mkfifo(dir.file("fifo").c_str(), 0644);
        mkfifo(dir.file("fifo.json").c_str(), 0644);
        make_socket(dir.file("sock"));
        write_file(dir.file("target.wav"), "old target");
        symlink("target.wav", dir.file("link.wav").c_str());
        // A dangling link: both.json points at both.wav, so a sweep to both.wav would write its
        // description through the link onto the sound file itself.
        symlink("both.wav", dir.file("both.json").c_str());
        if (is_root()) {
            mknod(dir.file("node").c_str(), S_IFCHR | 0666, makedev(1, 3));
        }
        // The result is kept so expect_case can assert the setup sweep succeeded before any case
        // relies on s.json.
        made = run_hostile(dir.path(), {"--vary", "vol=0,15", "--samples", "10", "-o", "s.wav"});
        description = read_file(dir.file("s.json"));
    }

    static void make_socket(const std::string& path) {
        // Binding a Unix socket creates the socket file at path; closing the descriptor leaves
        // that file behind for the cases to aim at.
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        // Copies at most one byte less than sun_path holds, so the zero-filled address stays
        // terminated.
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        close(fd);
    }

    // s.json with `from` replaced by `to`, as t.json beside a copy of s.wav.
    void craft(const std::string& from, const std::string& to) {
        std::string text = description;
        // Only the first occurrence is replaced; if the text is absent the assertion fails and
        // prints what was looked for.
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        write_file(dir.file("t.json"), text);
        // t.wav is a byte copy of s.wav, while the description's 'file' still names s.wav unless
        // the case rewrites that field too.
        write_file(dir.file("t.wav"), read_file(dir.file("s.wav")));
    }

    // A sweep made in the folder first.
    void sweep(const std::vector<std::string>& args) const {
        // Runs in the folder and fails the assertion on a nonzero exit, printing the program's
        // stderr.
        const Finished run = run_hostile(dir.path(), args);
        ASSERT_EQ(run.status, 0) << run.err;
    }

    ScratchDir dir;
    Finished made;
    std::string description;
};

struct Case {
    const char* name;
    std::vector<std::string> args;
    // Expected exit status: 0 for success, 1 or 2 for the refusals these cases list.
    int status;
    // A fragment stderr must contain; an empty one matches any output, since finding an empty
    // string returns 0.
    std::string err_has;
    std::set<std::string> written;  // names that may change or appear
    // Runs after the Folder is built and before the first snapshot, so whatever it makes is part
    // of the baseline.
    std::function<void(Folder&)> prepare;
};

void expect_case(const Case& c) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh Folder, so no case sees another's writes.
    Folder folder;
    ASSERT_EQ(folder.made.status, 0) << folder.made.err;
    if (c.prepare) {
        c.prepare(folder);
    }
    const std::string& dir = folder.dir.path();
    // The baseline is taken after prepare and just before the run, so only the program's own
    // effects can differ.
    const std::map<std::string, std::string> before = snapshot(dir);
    const Finished run = run_hostile(dir, c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.err_has), std::string::npos) << run.err;
    // A message quotes what it concerns briefly, however large.
    EXPECT_LT(run.err.size(), 1000u);
    const std::map<std::string, std::string> after = snapshot(dir);
    for (const auto& [name, was] : before) {
        if (c.written.count(name) == 0) {
            // A name gone after the run compares as "missing", so deletions are caught as well as
            // changes; names in written are exempt.
            EXPECT_EQ(after.count(name) ? after.at(name) : "missing", was) << name;
        }
    }
    for (const auto& [name, is] : after) {
        // Every name present afterwards must have existed before or be allowed, which is how a
        // leftover temporary file is caught.
        EXPECT_TRUE(before.count(name) != 0 || c.written.count(name) != 0) << "left behind: " << name;
    }
}

// A description of t.wav (which need not be there) with these fields.
std::string described(const std::string& fields, uint64_t steps) {
    // 'file' names t.wav, which no case built with describe creates, so its limits must be judged
    // from the description's numbers alone; steps is passed apart from the fields so it can be set
    // to their product.
    return R"({"program": "YM2413 Vantor", "version": "1.0", "file": "t.wav", "fields": [)" + fields +
           R"(], "voice": "20 21 00 00 F0 F0 00 0F", "note": "277@4", "samples_per_step": 1, "key": "held",
           "rate": 49716, "cues": false, "steps": )" + std::to_string(steps) + "}";
}

std::string field(const char* name, int values) {
    // For example field("vol", 2) gives {"field": "vol", "values": [0,1]}; the values run from 0
    // to values - 1.
    std::string list;
    for (int v = 0; v < values; ++v) {
        list += (v == 0 ? "" : ",") + std::to_string(v);
    }
    return std::string(R"({"field": ")") + name + R"(", "values": [)" + list + "]}";
}

// Every note there is: 4,096 F-numbers and blocks.
std::string all_notes() {
    std::string notes;
    // n % 512 and n / 512 cover every pair once: n = 0 gives "0@0", n = 513 gives "1@1", n = 4095
    // gives "511@7".
    for (int n = 0; n < 4096; ++n) {
        notes += std::string(n == 0 ? "" : ",") + "\"" + std::to_string(n % 512) + "@" + std::to_string(n / 512) + "\"";
    }
    return R"({"field": "note", "values": [)" + notes + "]}";
}

std::function<void(Folder&)> describe(const std::string& fields, uint64_t steps) {
    // fields and steps are captured by value, so the function stays valid after the temporaries it
    // was built from are gone.
    return [fields, steps](Folder& t) { write_file(t.dir.file("t.json"), described(fields, steps)); };
}

TEST(Hostile, DeviceNodesAreNeverReplaced) {
    if (!is_root()) {
        GTEST_SKIP() << "device nodes are made with mknod, which needs root";
    }
    // written is empty in every case, so nothing in the folder may change; the match case first
    // turns m.json into a device node.
    const Case cases[] = {
        {"device node", sweep_to("node"), 1, "node: is a character device, not a regular file", {}, {}},
        {"device node, voice WAV", voice_with({"--wav", "node"}), 1, "node: is a character device", {}, {}},
        {"device node, voice VGM", voice_with({"--wav", "a.wav", "--vgm", "node"}), 1, "node: is a character", {}, {}},
        {"device node, voice FUI", voice_with({"--fui", "node", "--name", "x"}), 1, "node: is a character", {}, {}},
        {"device node, rip's bank", {"rip", "x.vgm", "-o", "node"}, 1, "node: is a character", {}, {}},
        {"/dev/null", sweep_to("/dev/null"), 1, "/dev/null: is a character device", {}, {}},
        {"device node, match's answer", {"match", "old.wav", "-o", "m.json"}, 1, "m.json: is a character device", {},
         [](Folder& t) { mknod(t.dir.file("m.json").c_str(), S_IFCHR | 0666, makedev(1, 3)); }},
    };
    for (const Case& c : cases) {
        expect_case(c);
    }
    // /dev/null lies outside the folder, so its survival as a character device is checked
    // directly.
    struct stat status = {};
    ASSERT_EQ(stat("/dev/null", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
}

// The kernel's own rule for links in /tmp and its like: one owned by
// someone else than the user and the directory's owner is not followed.
TEST(Hostile, ALinkInAStickyWorldWritableDirectoryOwnedBySomeoneElseIsRefused) {
    if (!is_root()) {
        GTEST_SKIP() << "a link owned by someone else is made with lchown, which needs root";
    }
    Folder folder;
    const std::string sticky = folder.dir.file("sticky");
    // mkdir's mode is cut by the umask, so chmod sets 01777 afterwards: the sticky bit plus write
    // for everyone.
    ASSERT_EQ(mkdir(sticky.c_str(), 0777), 0);
    ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
    ASSERT_EQ(symlink("../old.wav", (sticky + "/l.wav").c_str()), 0);
    // lchown changes the link itself, giving it an owner that is neither the root runner nor root,
    // who made the directory.
    ASSERT_EQ(lchown((sticky + "/l.wav").c_str(), 65534, 65534), 0);
    const std::map<std::string, std::string> before = snapshot(folder.dir.path());
    const Finished run = run_hostile(folder.dir.path(), sweep_to("sticky/l.wav"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("sticky/l.wav is a symbolic link in a sticky, world-writable directory"),
              std::string::npos)
        << run.err;
    // The whole folder, including old.wav that the link points to, must be exactly as before.
    EXPECT_EQ(snapshot(folder.dir.path()), before);
}

TEST(Hostile, EveryCommandRefusesWhatItMustNotTouchAndChangesNothing) {
    // 246 bytes plus ".wav" is 250 and plus ".json" 251, within the usual 255-byte limit for one
    // name.
    const std::string long_name(246, 'n');
    // 2 << 20 is 2,097,152 spaces, twice the 1,048,576-byte limit the huge-description case
    // expects to be named.
    const std::string huge_description(2 << 20, ' ');
    // The size cases are products of value counts: 64·16^5 = 67,108,864 and 64·16^6 =
    // 1,073,741,824 cued steps, 64·16·16·16 = 262,144 atlas steps, 4096·16^3 = 2^24 note steps,
    // and 4096·16^5·2 = 2^33, whose last index is 8,589,934,591. The craft patterns rely on the
    // exact layout s.json is written in, such as the two vol values on their own indented lines.
    const Case cases[] = {
        // Targets that are not regular files: refused before any work.
        {"FIFO, voice", voice_with({"--vgm", "fifo"}), 1, "fifo: is a FIFO, not a regular file", {}, {}},
        {"socket", sweep_to("sock"), 1, "sock: is a socket, not a regular file", {}, {}},
        {"FIFO, voice FUI", voice_with({"--fui", "fifo", "--name", "x"}), 1, "fifo: is a FIFO, not a regular file", {},
         {}},
        {"directory, rip's bank", {"rip", "x.vgm", "-o", "d"}, 1, "d: is a directory, not a regular file", {}, {}},
        {"directory", sweep_to("d"), 1, std::string("d: is a directory, not a regular file"), {}, {}},
        // A link is followed and stays; what it points to is replaced.
        {"link", sweep_to("link.wav"), 0, "", {"target.wav", "link.json"}, {}},
        // Names: not UTF-8, or two outputs that are one file.
        {"name not UTF-8", sweep_to("caf\xe9.wav"), 2, "caf\\xe9.wav: the name is not UTF-8", {}, {}},
        {"name not UTF-8, voice", voice_with({"--wav", "caf\xe9.wav"}), 2, "not UTF-8", {}, {}},
        {"description over the sweep", sweep_to("x.json"), 2, "x.json and x.json are the same file", {}, {}},
        {"one file through a link", sweep_to("both.wav"), 2, "both.wav and both.json are the same file", {}, {}},
        {"one file by two names, voice", voice_with({"--wav", "./x", "--vgm", "x"}), 2, "./x and x are the same file",
         {}, {}},
        {"one file by two names, voice FUI and bank", voice_with({"--fui", "./f", "--bank", "f", "--name", "x"}), 2,
         "./f and f are the same file", {}, {}},
        // All or nothing: one output that cannot be written keeps the other.
        {"description target a directory", sweep_to("dj.wav"), 1, "dj.json: is a directory", {}, {}},
        {"VGM target a directory", voice_with({"--wav", "old.wav", "--vgm", "d"}), 1, "d: is a directory", {}, {}},
        {"atlas page a directory", {"atlas", "--sweep", "s.wav"}, 1, "s_atlas.html: is a directory",
         {}, [](Folder& t) { mkdir(t.dir.file("s_atlas.html").c_str(), 0755); }},
        // Limits, by arithmetic, whatever the size: the samples of the first
        // fit in a WAV file, their labels do not.
        {"67 million cued steps",
         {"--vary", "mod.TL=0-63", "--vary", "mod.ML=0-15", "--vary", "mod.AR=0-15", "--vary", "mod.DR=0-15",
          "--vary", "mod.SL=0-15", "--vary", "mod.RR=0-15", "--samples", "1", "--cues", "-o", "big.wav"},
         1, TEXT_SWEEP_TOO_LARGE_BEFORE, {}, {}},
        {"a billion cued steps",
         {"--vary", "mod.TL=0-63", "--vary", "car.AR=0-15", "--vary", "mod.ML=0-15", "--vary", "mod.AR=0-15",
          "--vary", "mod.DR=0-15", "--vary", "mod.SL=0-15", "--vary", "mod.RR=0-15", "--samples", "1", "--cues",
          "-o", "big.wav"},
         1, TEXT_SWEEP_TOO_LARGE_BEFORE, {}, {}},
        {"atlas picture too wide", {"atlas", "--sweep", "t.json"}, 1, "vary fewer values of mod.TL or mod.ML",
         {"t.json"},
         describe(field("mod.TL", 64) + "," + field("vol", 16) + "," + field("car.ML", 16) + "," + field("mod.ML", 16),
                  262144)},
        {"atlas of too many steps", {"atlas", "--sweep", "t.json"}, 1, "vary fewer values or give fewer --samples",
         {"t.json"},
         describe(all_notes() + "," + field("mod.ML", 16) + "," + field("mod.AR", 16) + "," + field("mod.DR", 16),
                  uint64_t(1) << 24)},
        // Descriptions read back strictly.
        {"values past 32 bits", {"step", "0", "--sweep", "t.json"}, 1, "'values' must be whole numbers",
         {"t.json", "t.wav"}, [](Folder& t) { t.craft("0,\n        15", "4294967296, 4294967297"); }},
        {"values true", {"step", "0", "--sweep", "t.json"}, 1, "not true", {"t.json", "t.wav"},
         [](Folder& t) { t.craft("0,\n        15", "true, 15"); }},
        {"values 0.7", {"step", "0", "--sweep", "t.json"}, 1, "not 0.7", {"t.json", "t.wav"},
         [](Folder& t) { t.craft("0,\n        15", "0.7, 15"); }},
        {"values 1e300", {"step", "0", "--sweep", "t.json"}, 1, "not 1e+300", {"t.json", "t.wav"},
         [](Folder& t) { t.craft("0,\n        15", "1e300, 15"); }},
        {"values a string", {"step", "0", "--sweep", "t.json"}, 1, "'values' must be an array, not \"0-63\"",
         {"t.json", "t.wav"}, [](Folder& t) { t.craft("[\n        0,\n        15\n      ]", "\"0-63\""); }},
        {"values an object", {"step", "0", "--sweep", "t.json"}, 1, "'values' must be an array",
         {"t.json", "t.wav"}, [](Folder& t) { t.craft("[\n        0,\n        15\n      ]", "{\"a\": 1}"); }},
        {"samples past 32 bits", {"step", "0", "--sweep", "t.json"}, 1, "'samples_per_step' must be",
         {"t.json", "t.wav"}, [](Folder& t) { t.craft("\"samples_per_step\": 10", "\"samples_per_step\": 4294968124"); }},
        {"steps wrong", {"step", "0", "--sweep", "t.json"}, 1, "'steps' must be", {"t.json", "t.wav"},
         [](Folder& t) { t.craft("\"steps\": 2", "\"steps\": 3"); }},
        {"rate wrong", {"step", "0", "--sweep", "t.json"}, 1, "'rate' must be 49716", {"t.json", "t.wav"},
         [](Folder& t) { t.craft("\"rate\": 49716", "\"rate\": 44100"); }},
        {"version a number", {"step", "0", "--sweep", "t.json"}, 1, "'version' must be a string",
         {"t.json", "t.wav"}, [](Folder& t) { t.craft("\"version\": \"", "\"version\": 1, \"x\": \""); }},
        {"file elsewhere", {"atlas", "--sweep", "t.json"}, 1, "'file' must be a plain file name",
         {"t.json", "t.wav"}, [](Folder& t) { t.craft("\"file\": \"s.wav\"", "\"file\": \"../s.wav\""); }},
        {"a huge description", {"step", "0", "--sweep", "t.json"}, 1, "more than the 1048576",
         {"t.json", "t.wav"}, [huge_description](Folder& t) { t.craft("{", "{" + huge_description); }},
        {"a huge bad value", {"step", "0", "--sweep", "t.json"}, 1, "'note' must be a string",
         {"t.json", "t.wav"},
         [](Folder& t) { t.craft("\"note\": \"277@4\"", "\"note\": [\"" + std::string(500000, 'a') + "\"]"); }},
        {"a FIFO as the description", {"step", "0", "--sweep", "fifo.json"}, 1, "fifo.json: cannot be read (is a FIFO", {}, {}},
        {"a FIFO as the VGM to rip", {"rip", "fifo"}, 1, "fifo: is a FIFO, not a regular file", {}, {}},
        {"a FIFO as the bank", {"bank", "fifo.json"}, 1, "fifo.json: is a FIFO, not a regular file", {}, {}},
        // match: its recording read as any other input, its answer and
        // listening file written as any other pair of outputs.
        {"a FIFO as match's recording", {"match", "fifo"}, 2, "fifo is a FIFO, not a regular file", {}, {}},
        {"match's recording not a sound", {"match", "old.wav"}, 2, "old.wav is not a sound file", {}, {}},
        {"match's answer a directory", {"match", "old.wav", "-o", "dj.json"}, 1, "dj.json: is a directory", {}, {}},
        {"match's listening file over its recording", {"match", "target.wav", "-o", "target.json"}, 2,
         "the listening file would replace the target", {}, {}},
        {"match's answer through a link to its recording", {"match", "target.wav", "-o", "link.json"}, 2,
         "the listening file would replace the target", {}, {}},
        {"match's answer not UTF-8", {"match", "old.wav", "-o", "caf\xe9.json"}, 2, "not UTF-8", {}, {}},
        {"a FIFO as the voice's bank", {"voice", "fifo.json#x"}, 1, "fifo.json: is a FIFO, not a regular file", {}, {}},
        {"a FIFO as the sweep", {"atlas", "--sweep", "t.json"}, 1, "t.wav: cannot be read (is a FIFO", {"t.json"},
         [](Folder& t) {
             // The description is pointed at t.wav, which is then swapped for a FIFO with no
             // writer, so reading it would block.
             t.craft("\"file\": \"s.wav\"", "\"file\": \"t.wav\"");
             unlink(t.dir.file("t.wav").c_str());
             mkfifo(t.dir.file("t.wav").c_str(), 0644);
         }},
        // The sweep file a description names, held to it before a step is told.
        {"step, the sweep file gone", {"step", "0", "--sweep", "t.json"}, 1, "t.wav: cannot be read (No such file",
         {"t.json"}, [](Folder& t) {
             // Here t.wav is removed outright after craft has copied it, so the sweep file the
             // description names is missing.
             t.craft("\"file\": \"s.wav\"", "\"file\": \"t.wav\"");
             unlink(t.dir.file("t.wav").c_str());
         }},
        {"find, the sweep file one sample short", {"find", "vol=15", "--sweep", "t.json"}, 1,
         std::string("t.wav") + TEXT_STEP_NOT_DESCRIBED, {"t.json", "t.wav"}, [](Folder& t) {
             t.craft("\"file\": \"s.wav\"", "\"file\": \"t.wav\"");
             // Dropping the last two bytes leaves the file shorter than the steps and samples the
             // description promises.
             const std::string wav = read_file(t.dir.file("t.wav"));
             write_file(t.dir.file("t.wav"), wav.substr(0, wav.size() - 2));
         }},
        {"step, the sweep file at another rate", {"step", "1", "--sweep", "t.wav"}, 1,
         std::string("t.wav") + TEXT_STEP_NOT_DESCRIBED, {"t.json", "t.wav"}, [](Folder& t) {
             t.craft("\"file\": \"s.wav\"", "\"file\": \"t.wav\"");
             std::string wav = read_file(t.dir.file("t.wav"));
             // The rate is a little-endian field; its upper two bytes are left as they were, zero
             // for any rate below 65,536.
             wav[24] = char(0x44);  // 44,100 Hz, 0xAC44
             wav[25] = char(0xAC);
             write_file(t.dir.file("t.wav"), wav);
         }},
        // Step numbers past 32 bits; no sweep file of 2^33 steps can exist.
        {"2^33 steps, the last", {"step", "8589934591", "--sweep", "t.json"}, 1, "cannot be read", {"t.json"},
         describe(all_notes() + "," + field("mod.ML", 16) + "," + field("mod.AR", 16) + "," + field("mod.DR", 16) + "," + field("mod.SL", 16) + "," + field("mod.RR", 16) + "," + field("vol", 2), uint64_t(1) << 33)},
        {"2^33 steps, one past", {"step", "8589934592", "--sweep", "t.json"}, 2,
         "from 0 to 8589934591, not '8589934592'", {"t.json"}, describe(all_notes() + "," + field("mod.ML", 16) + "," + field("mod.AR", 16) + "," + field("mod.DR", 16) + "," + field("mod.SL", 16) + "," + field("mod.RR", 16) + "," + field("vol", 2), uint64_t(1) << 33)},
        // A name as long as the system allows.
        {"a 250-byte name", sweep_to(long_name + ".wav"), 0, "", {long_name + ".wav", long_name + ".json"}, {}},
    };
    // Cases run one after another, each in its own Folder made by expect_case.
    for (const Case& c : cases) {
        expect_case(c);
    }
}

}  // namespace
