// Scratch directories and small file helpers for the application tests.
#ifndef VANTOR_TESTS_SCRATCH_H
#define VANTOR_TESTS_SCRATCH_H

#include <string>
#include <vector>

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ~ScratchDir();

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // The names in the directory, sorted; empty when it is gone.
    std::vector<std::string> entries() const;
    // Makes the directory one where nothing can be created: immutable where
    // the file system allows it (root can write into a read-only directory),
    // else removed outright.
    void make_unwritable();

private:
    std::string path_;
    bool immutable_ = false;
};

// Makes `path` the current directory until the object goes.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& path);
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;
    ~WorkingDirectory();

private:
    std::string previous_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);

#endif
