/*
 * A small recursive-descent parser turns the tool's JSON output into a Json tree, and helpers run
 * tools/play_script through the shell with its output kept in a per-test folder. RunPlayScript
 * writes the script and launches the tool; ReadStateJson then reads NAME.json from the same folder
 * through ParseJson. At walks dotted paths over the tree and returns one shared null value for any
 * miss.
 */
#include "support/play_script_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// A function-local static, so At can return a reference to a NUL value that outlives every call.
const Json &NullJson() {
    static const Json null;
    return null;
}

struct Parser {
    const std::string &s;
    size_t i = 0;

    void Space() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t')) i++;
    }
    bool Lit(const char *word) {
        const size_t n = strlen(word);
        if (s.compare(i, n, word) != 0) return false;
        i += n;
        return true;
    }
    bool String(std::string *out) {
        if (i >= s.size() || s[i] != '"') return false;
        i++;
        while (i < s.size() && s[i] != '"') {
            if (s[i] == '\\') {
                if (++i >= s.size()) return false;
                const char e = s[i++];
                if (e == 'u') {
                    if (i + 4 > s.size()) return false;
                    const unsigned cp = (unsigned)strtoul(s.substr(i, 4).c_str(), nullptr, 16);
                    i += 4;
                    if (cp < 0x80) *out += (char)cp;
                    else *out += '?';  // the tool escapes only control characters
                } else {
                    *out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                }
            } else {
                *out += s[i++];
            }
        }
        if (i >= s.size()) return false;
        i++;
        return true;
    }
    bool Value(Json *v) {
        Space();
        if (i >= s.size()) return false;
        const char c = s[i];
        if (c == '{') {
            v->kind = Json::OBJECT;
            i++;
            Space();
            if (i < s.size() && s[i] == '}') return ++i, true;
            while (true) {
                Space();
                std::string key;
                if (!String(&key)) return false;
                Space();
                if (i >= s.size() || s[i++] != ':') return false;
                // A repeated key parses again into the same map entry, on top of what the earlier
                // value left there.
                if (!Value(&v->members[key])) return false;
                Space();
                if (i < s.size() && s[i] == ',') { i++; continue; }
                if (i < s.size() && s[i] == '}') return ++i, true;
                return false;
            }
        }
        if (c == '[') {
            v->kind = Json::ARRAY;
            i++;
            Space();
            if (i < s.size() && s[i] == ']') return ++i, true;
            while (true) {
                // The element is appended first so it is parsed in place; a failure leaves it
                // half-filled, but ParseJson then resets the whole tree.
                v->items.emplace_back();
                if (!Value(&v->items.back())) return false;
                Space();
                if (i < s.size() && s[i] == ',') { i++; continue; }
                if (i < s.size() && s[i] == ']') return ++i, true;
                return false;
            }
        }
        if (c == '"') {
            v->kind = Json::STRING;
            return String(&v->text);
        }
        if (Lit("true")) { v->kind = Json::BOOL; v->boolean = true; return true; }
        if (Lit("false")) { v->kind = Json::BOOL; return true; }
        if (Lit("null")) { v->kind = Json::NUL; return true; }
        // Anything else is read by strtod: nothing consumed means failure, otherwise i moves past
        // what it took, so "12.5," leaves i at the comma.
        char *end = nullptr;
        v->number = strtod(s.c_str() + i, &end);
        if (end == s.c_str() + i) return false;
        v->kind = Json::NUMBER;
        i = (size_t)(end - s.c_str());
        return true;
    }
};

}  // namespace

const Json &Json::At(const std::string &path) const {
    const Json *cur = this;
    size_t start = 0;
    // An empty path returns this value itself. Each step indexes an object by key or an array by a
    // whole decimal index: "factions.0.chips" takes member factions, item 0, then chips; a step on
    // a scalar, a missing key or an out-of-range index gives the shared NUL.
    while (start <= path.size() && !path.empty()) {
        const size_t dot = path.find('.', start);
        const std::string step = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (cur->kind == OBJECT) {
            auto it = cur->members.find(step);
            if (it == cur->members.end()) return NullJson();
            cur = &it->second;
        } else if (cur->kind == ARRAY) {
            char *end = nullptr;
            const long idx = strtol(step.c_str(), &end, 10);
            if (step.empty() || *end || idx < 0 || (size_t)idx >= cur->items.size()) return NullJson();
            cur = &cur->items[(size_t)idx];
        } else {
            return NullJson();
        }
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return *cur;
}

bool ParseJson(const std::string &text, Json *out) {
    *out = Json();
    Parser p{text};
    if (!p.Value(out)) {
        *out = Json();
        return false;
    }
    p.Space();
    // Only whitespace may follow the value, so "1 2" fails.
    if (p.i != text.size()) {
        *out = Json();
        return false;
    }
    return true;
}

std::string PlayScriptOutDir(const std::string &testName) {
    const char *bin = getenv("LATTICE_BINARY_DIR");
    const std::string dir = std::string(bin ? bin : ".") + "/play_script_out/" + testName;
    // The folder is removed and made again, so each run starts empty; a failed command fails the
    // test, but the path is still returned.
    const std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
    return dir;
}

std::string ReadTextFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

int RunPlayScript(const std::string &outDir, const std::string &script, const std::string &args) {
    const std::string scriptPath = outDir + "/script.txt";
    {
        std::ofstream f(scriptPath, std::ios::binary);
        f << script;
    }
    const char *bin = getenv("LATTICE_BINARY_DIR");
    const std::string cmd = std::string(bin ? bin : ".") + "/play_script '" + scriptPath + "' '" + outDir + "' " +
                            args + " >'" + outDir + "/stdout.txt' 2>'" + outDir + "/stderr.txt'";
    const int status = system(cmd.c_str());
    // -1 when system failed or the tool ended by a signal; otherwise the tool's own exit code.
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

Json ReadStateJson(const std::string &outDir, const std::string &name) {
    Json j;
    const std::string text = ReadTextFile(outDir + "/" + name + ".json");
    EXPECT_TRUE(ParseJson(text, &j)) << "cannot parse " << outDir << "/" << name << ".json";
    return j;
}
