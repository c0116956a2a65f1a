// Runs the scripted player (tools/play_script) from a test and reads what it
// wrote: the state and layout JSON, parsed into a small tree.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

// A parsed JSON value: null, bool, number, string, array or object.
struct Json {
    enum Kind { NUL, BOOL, NUMBER, STRING, ARRAY, OBJECT } kind = NUL;
    bool boolean = false;
    double number = 0.0;
    std::string text;
    std::vector<Json> items;               // ARRAY
    std::map<std::string, Json> members;   // OBJECT

    // Follows a dotted path ("factions.0.chips"); array elements by index.
    // A missing step gives a NUL value.
    const Json &At(const std::string &path) const;
    double Num(const std::string &path) const { return At(path).number; }
    const std::string &Str(const std::string &path) const { return At(path).text; }
    bool Bool(const std::string &path) const { return At(path).boolean; }
    bool Has(const std::string &path) const { return At(path).kind != NUL; }
};

// Parses `text`; false (and *out NUL) when it is not one JSON value.
bool ParseJson(const std::string &text, Json *out);

// A fresh, empty output folder for one test (under the build tree).
std::string PlayScriptOutDir(const std::string &testName);

// Writes `script` to OUTDIR/script.txt and runs play_script on it with
// `args` (e.g. "--fps 20"). Returns the exit status; the tool's stderr is
// kept in OUTDIR/stderr.txt.
int RunPlayScript(const std::string &outDir, const std::string &script, const std::string &args = "");

// Reads OUTDIR/NAME.json; a failed read or parse fails the current test
// and returns a NUL value.
Json ReadStateJson(const std::string &outDir, const std::string &name);

std::string ReadTextFile(const std::string &path);
