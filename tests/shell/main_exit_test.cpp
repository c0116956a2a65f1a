// The program's exit status: a start that cannot open a window fails with a
// message instead of ending as if the player had quit.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string GamePath() {
    const char *dir = getenv("LATTICE_BINARY_DIR");
    return std::string(dir ? dir : ".") + "/lattice-uprising";
}

TEST(MainExit, NoWindowIsAFailureWithItsReason) {
    const std::string cmd = "SDL_VIDEODRIVER=no_such_driver SDL_AUDIODRIVER=dummy " + GamePath() + " 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = pclose(p);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 1) << out;
    EXPECT_NE(out.find("no window could be opened"), std::string::npos) << out;
}

}  // namespace
