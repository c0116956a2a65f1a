// One tools/lan_node process (the build's, found through
// LATTICE_BINARY_DIR; or another of the build's tools) with its standard
// output and error read line by line and its standard input written. Its destructor fails the test when a sanitizer build of the peer
// reported anything, then kills it if it still runs.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

class LanNodeProcess {
  public:
    using Clock = std::chrono::steady_clock;

    static std::string Path(const std::string &tool = "lan_node") {
        const char *dir = getenv("LATTICE_BINARY_DIR");
        return std::string(dir ? dir : ".") + "/" + tool;
    }

    // `prefix` runs lan_node through another program (nsenter into a second
    // namespace); `tool` runs another of the build's tools instead.
    explicit LanNodeProcess(std::vector<std::string> args, std::vector<std::string> prefix = {},
                            const std::string &tool = "lan_node") {
        std::string path = Path(tool);
        int fds[2], in[2];
        if (pipe(fds) != 0) return;
        if (pipe(in) != 0) {
            close(fds[0]);
            close(fds[1]);
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], 1);
            dup2(fds[1], 2);
            dup2(in[0], 0);
            close(fds[0]);
            close(fds[1]);
            close(in[0]);
            close(in[1]);
            std::vector<char *> argv;
            for (std::string &a : prefix) argv.push_back(a.data());
            argv.push_back(path.data());
            for (std::string &a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        close(in[0]);
        fd_ = fds[0];
        in_ = in[1];
        fcntl(fd_, F_SETFL, O_NONBLOCK);
        fcntl(in_, F_SETFD, FD_CLOEXEC);
        fcntl(fd_, F_SETFD, FD_CLOEXEC);
    }
    ~LanNodeProcess() {
        Pump(0);
        EXPECT_EQ(Count("Sanitizer"), 0) << Dump();
        EXPECT_EQ(Count("runtime error:"), 0) << Dump();
        Kill(SIGKILL);
        if (fd_ >= 0) close(fd_);
        if (in_ >= 0) close(in_);
    }
    LanNodeProcess(const LanNodeProcess &) = delete;
    LanNodeProcess &operator=(const LanNodeProcess &) = delete;

    // Waits until a line containing `text` has been printed (at or after
    // line `from`); returns its index or -1 after `timeout`. A loaded
    // machine only makes the wait longer, so the default is generous.
    int WaitFor(const std::string &text, std::chrono::milliseconds timeout = std::chrono::seconds(30),
                size_t from = 0) {
        const auto end = Clock::now() + timeout;
        for (;;) {
            for (size_t i = from; i < lines_.size(); i++)
                if (lines_[i].find(text) != std::string::npos) return (int)i;
            if (Clock::now() >= end || eof_) return -1;
            Pump(20);
        }
    }
    // Reads until the process ends (at most `timeout`); returns its exit code.
    int Finish(std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        const auto end = Clock::now() + timeout;
        while (!eof_ && Clock::now() < end) Pump(50);
        int status = 0;
        if (!exited_ && waitpid(pid_, &status, eof_ ? 0 : WNOHANG) == pid_) exited_ = true;
        return exited_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Sends `sig`; after SIGKILL the process is reaped.
    void Kill(int sig) {
        if (pid_ <= 0 || exited_) return;
        kill(pid_, sig);
        if (sig == SIGKILL) {
            waitpid(pid_, nullptr, 0);
            exited_ = true;
        }
    }
    void Stop() { Kill(SIGKILL); }
    // Writes `text` to the process's standard input; false if it is gone.
    bool Write(const std::string &text) {
        signal(SIGPIPE, SIG_IGN);
        return in_ >= 0 && write(in_, text.data(), text.size()) == (ssize_t)text.size();
    }
    int Count(const std::string &text) const {
        int n = 0;
        for (const std::string &l : lines_) n += l.find(text) != std::string::npos;
        return n;
    }
    // The last line beginning with `prefix`, after reading what is there.
    std::string Last(const std::string &prefix) {
        Pump(0);
        for (size_t i = lines_.size(); i-- > 0;)
            if (lines_[i].rfind(prefix, 0) == 0) return lines_[i];
        return "";
    }
    const std::vector<std::string> &Lines() const { return lines_; }
    // The lockstep's "tickhash T HEX" lines so far, in order: (T, HEX).
    std::vector<std::pair<long, std::string>> TickHashes() const {
        std::vector<std::pair<long, std::string>> out;
        for (const std::string &l : lines_) {
            long t = 0;
            char hex[32];
            if (sscanf(l.c_str(), "tickhash %ld %31s", &t, hex) == 2) out.push_back({t, hex});
        }
        return out;
    }
    bool Ended() const { return eof_; }
    // Every line read so far but the periodic "check ok", for failure
    // messages.
    std::string Dump() const {
        std::string s;
        for (const std::string &l : lines_)
            if (l != "check ok") s += l + "\n";
        return s;
    }
    void Pump(int ms) {
        if (fd_ < 0) return;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return;
        char buf[4096];
        for (;;) {
            const ssize_t n = read(fd_, buf, sizeof buf);
            if (n == 0) eof_ = true;
            if (n <= 0) break;
            partial_.append(buf, (size_t)n);
        }
        size_t pos;
        while ((pos = partial_.find('\n')) != std::string::npos) {
            lines_.push_back(partial_.substr(0, pos));
            partial_.erase(0, pos + 1);
        }
    }

  private:
    pid_t pid_ = -1;
    int fd_ = -1;
    int in_ = -1;
    bool eof_ = false;
    bool exited_ = false;
    std::string partial_;
    std::vector<std::string> lines_;
};
