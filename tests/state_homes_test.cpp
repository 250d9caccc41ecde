// Every mutable global lives in its layer's state record, so that the snapshot, the tests'
// reset and anything else that copies the game's state sees all of it. A header may name
// the records' members through references, but a variable of its own that could change
// (in a namespace, a class or an inline function) belongs in one of these headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::set<std::string> STATE_HEADERS = {
    "platform/platform_state.h",
    "core/core_state.h",
    "world/world_state.h",
    "screens/screens_state.h",
};

// The text with comments, string and character literals and preprocessor lines blanked
// out; newlines stay, so line numbers still count.
std::string code_only(const std::string& text) {
    std::string out;
    size_t i = 0;
    auto blank_until = [&](size_t end) {
        for (; i < end && i < text.size(); ++i) out += text[i] == '\n' ? '\n' : ' ';
    };
    bool line_start = true;
    while (i < text.size()) {
        const char c = text[i];
        if (line_start && c == '#') {
            size_t end = i;
            while (end < text.size() && (text[end] != '\n' || text[end - 1] == '\\')) ++end;
            blank_until(end);
            continue;
        }
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            blank_until(text.find('\n', i) == std::string::npos ? text.size() : text.find('\n', i));
            continue;
        }
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const size_t end = text.find("*/", i + 2);
            blank_until(end == std::string::npos ? text.size() : end + 2);
            continue;
        }
        if (c == 'R' && i + 1 < text.size() && text[i + 1] == '"') {  // raw string R"delim( ... )delim"
            const size_t open = text.find('(', i);
            const std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
            const size_t end = text.find(close, open);
            out += "\"\"";
            i += 2;
            blank_until(end == std::string::npos ? text.size() : end + close.size());
            continue;
        }
        if (c == '"' || c == '\'') {
            size_t end = i + 1;
            while (end < text.size() && text[end] != c && text[end] != '\n') end += text[end] == '\\' ? 2 : 1;
            out += c;
            out += c;
            ++i;
            blank_until(end + 1);
            continue;
        }
        line_start = c == '\n' || (line_start && (c == ' ' || c == '\t'));
        out += c;
        ++i;
    }
    return out;
}

struct Finding {
    int line;
    std::string declaration;
};

std::string squeezed(const std::string& s) {
    return std::regex_replace(std::regex_replace(s, std::regex(R"(\s+)"), " "), std::regex(R"(^ | $)"), "");
}

// Drops what follows the first "=" outside brackets: the initialiser.
std::string without_initialiser(const std::string& s) {
    int depth = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '(' || s[i] == '[' || s[i] == '<') ++depth;
        if (s[i] == ')' || s[i] == ']' || s[i] == '>') --depth;
        if (s[i] == '=' && depth == 0) return s.substr(0, i);
    }
    return s;
}

// Whether a statement at namespace or class scope declares a variable that can change.
bool declares_mutable_variable(const std::string& statement, bool class_scope) {
    std::string s = squeezed(without_initialiser(statement));
    s = std::regex_replace(s, std::regex(R"(^((public|private|protected) ?: ?)+)"), "");
    if (s.empty()) return false;
    static const std::regex not_a_variable(
        R"(^(using|typedef|namespace|friend|static_assert|template|enum|struct|class|union)\b)");
    static const std::regex elaborated_variable(R"(^(struct|class|union) \w+ \w)");
    if (std::regex_search(s, not_a_variable) && !std::regex_search(s, elaborated_variable)) return false;
    if (std::regex_search(s, std::regex(R"(\bconstexpr\b)"))) return false;
    if (class_scope && !std::regex_search(s, std::regex(R"(\bstatic\b)"))) return false;  // a member of each object
    // A parenthesised declarator, (&name) or (*name), as the first bracket declares a
    // variable; any other bracket is a parameter list.
    static const std::regex parenthesised(R"(\(\s*([&*])\s*(const\s+)?\w+\s*\))");
    std::smatch declarator;
    const bool wrapped =
        std::regex_search(s, declarator, parenthesised) && s.find('(') == static_cast<size_t>(declarator.position(0));
    if (!wrapped && s.find('(') != std::string::npos) return false;
    if (wrapped && declarator[1] == "&") return false;
    // The name and any array bounds come last; what stands before them is the type.
    static const std::regex name_and_bounds(R"(\w+\s*(\[[^\]]*\]\s*)*(\{.*\})?$)");
    const std::string type = wrapped ? s.substr(0, declarator.position(0)) + "* " + std::string(declarator[2])
                                     : std::regex_replace(s, name_and_bounds, "");
    if (type.find('&') != std::string::npos) return false;  // a reference names state held elsewhere
    // const binds to what stands before the last '*', or to the whole type without one.
    const size_t star = type.rfind('*');
    const std::string outermost = star == std::string::npos ? type : type.substr(star + 1);
    return !std::regex_search(outermost, std::regex(R"(\bconst\b)"));
}

// The mutable variables declared in a header: at namespace scope, as static members of a
// class, and as statics inside the body of an inline function.
std::vector<Finding> mutable_globals_in(const std::string& text) {
    const std::string code = code_only(text);
    std::vector<Finding> found;
    enum class Scope { name_space, class_body };
    std::vector<Scope> scopes;
    std::string statement;
    int line = 1, statement_line = 1;
    auto finish = [&] {
        const bool class_scope = !scopes.empty() && scopes.back() == Scope::class_body;
        if (declares_mutable_variable(statement, class_scope)) found.push_back({statement_line, squeezed(statement)});
        statement.clear();
    };
    // Moves i to the brace that closes the one at code[i], noting the statics declared in
    // a function's body.
    auto skip_block = [&](size_t& i, bool function_body) {
        int depth = 0;
        size_t statement_start = i + 1;
        int start_line = line;
        for (; i < code.size(); ++i) {
            const char c = code[i];
            if (c == '{') ++depth;
            if (c == '}' && --depth == 0) break;
            if (function_body && c == ';') {
                static const std::regex local_static(R"(^\s*static\s+(.*)$)");
                const std::string inner = code.substr(statement_start, i - statement_start);
                std::smatch m;
                if (std::regex_search(inner, m, local_static) &&
                    declares_mutable_variable("static " + std::string(m[1]), true)) {
                    const auto lines_before = std::count(inner.begin(), inner.begin() + m.position(1), '\n');
                    found.push_back(
                        {start_line + static_cast<int>(lines_before), squeezed("static " + std::string(m[1]))});
                }
            }
            if (c == '\n') ++line;
            if (c == ';' || c == '{' || c == '}') {
                statement_start = i + 1;
                start_line = line;
            }
        }
    };
    static const std::regex opens_namespace(R"(^(inline )?namespace( [\w:]+)?$|^extern ""$)");
    static const std::regex opens_class(R"(^(template ?<.*> ?)?(struct|class|union)\b[^(]*$)");
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == ';') {
            finish();
        } else if (c == '{') {
            const std::string head = squeezed(statement);
            if (std::regex_search(head, opens_namespace)) {
                scopes.push_back(Scope::name_space);
                statement.clear();
            } else if (std::regex_search(head, opens_class) && head.find('=') == std::string::npos) {
                scopes.push_back(Scope::class_body);
                statement.clear();
            } else if (head.find('=') != std::string::npos || head.find('(') == std::string::npos) {
                // A variable's braced initialiser or an enum's list: part of the statement.
                const size_t from = i;
                skip_block(i, false);
                statement += code.substr(from, i + 1 - from);
            } else {
                skip_block(i, true);
                statement.clear();
            }
        } else if (c == '}') {
            if (!scopes.empty()) scopes.pop_back();
            statement.clear();
        } else {
            if (statement.find_first_not_of(" \t\n") == std::string::npos && c != ' ' && c != '\t' && c != '\n') {
                statement_line = line;
            }
            statement += c;
        }
        if (c == '\n') ++line;
    }
    return found;
}

TEST(StateHomesTest, NoHeaderDeclaresAMutableGlobalOutsideTheStateRecords) {
    const fs::path src = fs::path(VORLANK_SOURCE_DIR) / "src";
    std::ostringstream faults;
    int headers = 0, state_headers = 0;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".h") continue;
        const std::string name = fs::relative(entry.path(), src).generic_string();
        ++headers;
        if (STATE_HEADERS.count(name) != 0) {
            ++state_headers;
            continue;
        }
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        for (const Finding& f : mutable_globals_in(text.str())) {
            faults << "src/" << name << ":" << f.line << ": \"" << f.declaration
                   << "\" is mutable state outside the layers' state records\n";
        }
    }
    ASSERT_GT(headers, 0) << "no headers read under " << src;
    EXPECT_EQ(state_headers, static_cast<int>(STATE_HEADERS.size())) << "a state header has moved or gone";
    EXPECT_EQ(faults.str(), "");
}

TEST(StateHomesTest, TheScanTellsMutableVariablesFromEverythingElse) {
    struct Case {
        const char* code;
        int mutable_globals;
    };
    const Case cases[] = {
        {"inline int32_t counter = 0;", 1},
        {"extern int total;", 1},
        {"int32_t plain_in_a_header;", 1},
        {"inline const char* label = \"a\";", 1},  // the pointer itself can change
        {"inline Effect table[4] = {{1}, {2}};", 1},
        {"inline Camera view{1, 2};", 1},
        {"inline int (*hook)(int) = nullptr;", 1},
        {"namespace { int hidden; }", 1},
        {"struct S {\n  static inline int count = 0;\n  int member;\n};", 1},
        {"inline int next() {\n  static int n = 0;\n  return n++;\n}", 1},
        {"inline constexpr int32_t SLOTS = 4;", 0},
        {"constexpr double TURN = 6.2832;", 0},
        {"const int LIMIT = 3;", 0},
        {"extern const char* const DEFAULT_TEXT;", 0},
        {"inline constexpr const char* NAMES[2] = {\"A\", \"B\"};", 0},
        {"inline int32_t& score = run.score;", 0},
        {"inline Effect (&effects)[4] = world.effects;", 0},
        {"void update(int32_t frames);", 0},
        {"int32_t run_due(bool (*frame)());", 0},
        {"void run_pass(void (*wait)(int32_t frames) = pace);", 0},
        {"inline int32_t clamp(int32_t v) { return v < 0 ? 0 : v; }", 0},
        {"inline void skip(int32_t n) { cursor = (cursor + n) % 4; }", 0},
        {"int32_t stage_number_for(int32_t a, int32_t b);", 0},
        {"struct Row {\n  int32_t a = 0;\n  double b;\n  static constexpr int K = 2;\n};", 0},
        {"enum class Kind { none, key };", 0},
        {"using Mask = uint64_t[4];", 0},
        {"struct Point;", 0},
        {"template <typename T>\nconstexpr T twice(T v) { return v + v; }", 0},
        {"inline int f() { static_assert(true); return static_cast<int>(1.0); }", 0},
        {"inline int g() { static const int k = 1; return k; }", 0},
        {"// inline int32_t commented = 0;\n/* extern int x; */", 0},
        {"namespace vorlank {\ninline int32_t inside = 0;\n}", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int>(mutable_globals_in(c.code).size()), c.mutable_globals) << c.code;
    }
}

}  // namespace
