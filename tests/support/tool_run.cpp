/*
 * Tools run through popen with stderr merged into stdout, read to end of file; pclose's status
 * then decides whether that output is returned.
 */
#include "support/tool_run.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

std::string ToolPath(const std::string &tool) {
    const char *dir = getenv("LATTICE_BINARY_DIR");
    return std::string(dir ? dir : ".") + "/" + tool;
}

std::string RunTool(const std::string &tool, const std::string &args, bool needSuccess) {
    const std::string cmd = ToolPath(tool) + " " + args + " 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return "";
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = pclose(p);
    // Without needSuccess the output comes back whatever the status, even after a nonzero exit.
    return !needSuccess || status == 0 ? out : "";
}

std::vector<std::string> Lines(const std::string &text, const std::string &prefix) {
    std::vector<std::string> v;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) v.push_back(line);
    return v;
}
