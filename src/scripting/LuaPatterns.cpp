// Lua raises errors with longjmp: nothing here holds a C++ object with a destructor.
#include "scripting/LuaPatterns.h"

#include <lua.hpp>

#include <cctype>
#include <cstring>

namespace {

// Cap on captures per match attempt; StartCapture raises "too many captures" when a 33rd would be
// opened.
constexpr int MaxCaptures = 32;
// Nesting allowance for Match per attempt: Match decrements depth on entry and raises "pattern too
// complex" once it would go below zero, so at most 200 nested calls.
constexpr int MaxDepth = 200;
// Sentinel lengths stored in a capture slot, never a real length: -2 marks a "()" position
// capture, -1 a capture whose ')' has not been reached yet.
constexpr int PositionCapture = -2;
constexpr int OpenCapture = -1;
// Steps are told to the budget in batches.
constexpr int ChargeEvery = 256;
// Both the escape in patterns and the lead-in for "%0".."%9" and "%%" in gsub replacement strings.
constexpr char Escape = '%';
// Characters that make string.find take the pattern matcher instead of a plain search; the '^' and
// '$' anchors count too.
constexpr const char* Specials = "^$*+?.([%-";

// State of one match attempt over one subject, set up by Prepare; level, depth and steps are reset
// before each starting position is tried.
struct Matcher {
    const char* subject;
    const char* subjectEnd;
    const char* patternEnd;
    lua_State* L;
    // Remaining recursion allowance, counted down from MaxDepth; every return from Match adds back
    // the one it took.
    int depth;
    // Count of captures begun so far, open or closed; slots at level and above hold stale data and
    // are never read.
    int level; // captures
    int steps;  // not yet charged
    // Each slot has a start in the subject and either a real length or one of the two sentinels.
    struct {
        const char* start;
        std::ptrdiff_t length;
    } capture[MaxCaptures];
};

// Steps are kept locally and handed to the budget 256 at a time, so a long match reaches
// ChargePatternSteps only every 256 steps; the charge may raise the budget's error and leave
// through longjmp.
void Step(Matcher& m) {
    if (++m.steps >= ChargeEvery) {
        ChargePatternSteps(m.L, m.steps);
        m.steps = 0;
    }
}

// Hands over the steps not yet charged, which is less than one batch; called once a search ends,
// matched or not.
void Settle(Matcher& m) {
    ChargePatternSteps(m.L, m.steps);
    m.steps = 0;
}

// l arrives as the digit character, e.g. '1' becomes slot 0 and '0' becomes -1 and is rejected; a
// slot still open cannot be referred back to.
int CheckCapture(Matcher& m, int l) {
    l -= '1';
    if (l < 0 || l >= m.level || m.capture[l].length == OpenCapture)
        return luaL_error(m.L, "invalid capture index %%%d", l + 1);
    return l;
}

// Finds the innermost capture still open, scanning down from the newest, since a ')' closes the
// most recently opened '('.
int OpenCaptureLevel(Matcher& m) {
    for (int level = m.level - 1; level >= 0; --level)
        if (m.capture[level].length == OpenCapture)
            return level;
    return luaL_error(m.L, "invalid pattern capture");
}

// Where the single-character class at p ends.
const char* ClassEnd(Matcher& m, const char* p) {
    // Moves past the item's first character; "%a" ends two characters later, and a set ends one
    // past its ']'.
    switch (*p++) {
    case Escape:
        if (p == m.patternEnd)
            luaL_error(m.L, "malformed pattern (ends with '%%')");
        return p + 1;
    case '[':
        if (*p == '^')
            ++p;
        // The first character of a set is taken as it is, even "]".
        do {
            if (p == m.patternEnd)
                luaL_error(m.L, "malformed pattern (missing ']')");
            // An escaped character inside a set is skipped whole, so "[%]]" ends at the second
            // ']'.
            if (*(p++) == Escape && p < m.patternEnd)
                ++p;
        } while (*p != ']');
        return p + 1;
    default: return p;
    }
}

// The class letter is lowercased to pick the test, and an uppercase letter inverts it: '%D'
// matches any non-digit; a letter with no class, as in "%.", matches itself.
bool InClass(int c, int cl) {
    bool result;
    switch (std::tolower(cl)) {
    case 'a': result = std::isalpha(c); break;
    case 'c': result = std::iscntrl(c); break;
    case 'd': result = std::isdigit(c); break;
    case 'g': result = std::isgraph(c); break;
    case 'l': result = std::islower(c); break;
    case 'p': result = std::ispunct(c); break;
    case 's': result = std::isspace(c); break;
    case 'u': result = std::isupper(c); break;
    case 'w': result = std::isalnum(c); break;
    case 'x': result = std::isxdigit(c); break;
    default: return cl == c;
    }
    return std::isupper(cl) ? !result : result;
}

// p is at '[', end at its ']'.
bool InSet(int c, const char* p, const char* end) {
    // A '^' right after '[' inverts the set: every hit returns false and running off the end
    // returns true.
    bool wanted = true;
    if (*(p + 1) == '^') {
        wanted = false;
        ++p;
    }
    // Walks the characters between '[' and the ']' at end; a range needs its upper bound before
    // end, so in "[a-]" the '-' is an ordinary member.
    while (++p < end) {
        if (*p == Escape) {
            ++p;
            if (InClass(c, static_cast<unsigned char>(*p)))
                return wanted;
        } else if (*(p + 1) == '-' && p + 2 < end) {
            p += 2;
            if (static_cast<unsigned char>(*(p - 2)) <= c && c <= static_cast<unsigned char>(*p))
                return wanted;
        } else if (static_cast<unsigned char>(*p) == c) {
            return wanted;
        }
    }
    return !wanted;
}

// Tests one subject character against the single item at p..ep; past the end of the subject
// nothing matches, not even '.'.
bool SingleMatch(Matcher& m, const char* s, const char* p, const char* ep) {
    if (s >= m.subjectEnd)
        return false;
    const int c = static_cast<unsigned char>(*s);
    switch (*p) {
    case '.': return true;
    case Escape: return InClass(c, static_cast<unsigned char>(*(p + 1)));
    // ep points one past the set, so ep - 1 is its closing ']'.
    case '[': return InSet(c, p, ep - 1);
    default: return static_cast<unsigned char>(*p) == c;
    }
}

const char* Match(Matcher& m, const char* s, const char* p);

// p points at the two characters after "%b"; e.g. "%b()" on "(a(b))c" counts 1, 2, 1, 0 and
// returns the position of 'c'.
const char* MatchBalance(Matcher& m, const char* s, const char* p) {
    if (p >= m.patternEnd - 1)
        luaL_error(m.L, "malformed pattern (missing arguments to '%%b')");
    if (s >= m.subjectEnd || *s != *p)
        return nullptr;
    const char open = *p, close = *(p + 1);
    int count = 1;
    while (++s < m.subjectEnd) {
        Step(m);
        if (*s == close) {
            if (--count == 0)
                return s + 1;
        } else if (*s == open) {
            ++count;
        }
    }
    return nullptr;
}

// Counts the longest run of the item first, then tries the rest of the pattern after runs of i,
// i-1, ... 0 characters, so the first success is the greediest.
const char* MaxExpand(Matcher& m, const char* s, const char* p, const char* ep) {
    std::ptrdiff_t i = 0;
    while (SingleMatch(m, s + i, p, ep)) {
        Step(m);
        ++i;
    }
    // The longest run first, then shorter ones.
    while (i >= 0) {
        Step(m);
        if (const char* result = Match(m, s + i, ep + 1))
            return result;
        --i;
    }
    return nullptr;
}

// Lazy '-': tries the rest of the pattern before taking each further character, so the shortest
// run that lets the rest match wins.
const char* MinExpand(Matcher& m, const char* s, const char* p, const char* ep) {
    for (;;) {
        Step(m);
        if (const char* result = Match(m, s, ep + 1))
            return result;
        if (!SingleMatch(m, s, p, ep))
            return nullptr;
        ++s;
    }
}

// Records the capture and matches the rest with it in place; on failure the level is given back so
// backtracking sees the captures as they were.
const char* StartCapture(Matcher& m, const char* s, const char* p, int what) {
    if (m.level >= MaxCaptures)
        luaL_error(m.L, "too many captures");
    m.capture[m.level].start = s;
    m.capture[m.level].length = what;
    ++m.level;
    const char* result = Match(m, s, p);
    if (!result)
        --m.level;
    return result;
}

// On failure the capture is opened again, since another path may close it at a different place.
const char* EndCapture(Matcher& m, const char* s, const char* p) {
    const int l = OpenCaptureLevel(m);
    m.capture[l].length = s - m.capture[l].start;
    const char* result = Match(m, s, p);
    if (!result)
        m.capture[l].length = OpenCapture;
    return result;
}

// Compares the text at s with a closed capture, e.g. "(%a)%1" matches "ee" but not "ea".
const char* MatchCapture(Matcher& m, const char* s, int l) {
    l = CheckCapture(m, l);
    const std::size_t length = std::size_t(m.capture[l].length);
    Step(m);
    if (std::size_t(m.subjectEnd - s) >= length && std::memcmp(m.capture[l].start, s, length) == 0)
        return s + length;
    return nullptr;
}

// Matches the pattern from p against the subject from s and returns where the match ends, or null;
// tail positions are handled by looping rather than recursing.
const char* Match(Matcher& m, const char* s, const char* p) {
    Step(m);
    if (m.depth-- == 0)
        luaL_error(m.L, "pattern too complex");
    while (p != m.patternEnd) {
        Step(m);
        switch (*p) {
        case '(':
            // "()" pushes a position capture and continues after both parentheses; anything else
            // opens an ordinary capture.
            s = *(p + 1) == ')' ? StartCapture(m, s, p + 2, PositionCapture) : StartCapture(m, s, p + 1, OpenCapture);
            ++m.depth;
            return s;
        case ')':
            s = EndCapture(m, s, p + 1);
            ++m.depth;
            return s;
        case '$':
            // '$' anchors only as the pattern's last character, where the match must end at the
            // subject's end.
            if (p + 1 == m.patternEnd) {
                ++m.depth;
                return s == m.subjectEnd ? s : nullptr;
            }
            break; // an ordinary character elsewhere
        case Escape:
            switch (*(p + 1)) {
            case 'b':
                s = MatchBalance(m, s, p + 2);
                if (s) {
                    // Skips the four pattern characters "%b" and the two delimiters.
                    p += 4;
                    continue;
                }
                ++m.depth;
                return nullptr;
            case 'f': {
                p += 2;
                if (*p != '[')
                    luaL_error(m.L, "missing '[' after '%%f' in pattern");
                const char* ep = ClassEnd(m, p);
                // Outside the subject the frontier sees character 0, so "%f[%w]" matches at the
                // start of "word" and "%f[%W]" at its end.
                const int previous = s == m.subject ? 0 : static_cast<unsigned char>(*(s - 1));
                const int current = s < m.subjectEnd ? static_cast<unsigned char>(*s) : 0;
                if (!InSet(previous, p, ep - 1) && InSet(current, p, ep - 1)) {
                    p = ep;
                    continue;
                }
                ++m.depth;
                return nullptr;
            }
            case '0': case '1': case '2': case '3': case '4':
            case '5': case '6': case '7': case '8': case '9':
                // Passes the digit character; CheckCapture turns it into a slot.
                s = MatchCapture(m, s, static_cast<unsigned char>(*(p + 1)));
                if (s) {
                    p += 2;
                    continue;
                }
                ++m.depth;
                return nullptr;
            default: break;
            }
            break;
        default: break;
        }
        // A single character class, perhaps with a repetition after it.
        const char* ep = ClassEnd(m, p);
        if (!SingleMatch(m, s, p, ep)) {
            // The item did not match here, but with '*', '?' or '-' zero repetitions are still a
            // match, so the pattern goes on after the suffix.
            if (*ep == '*' || *ep == '?' || *ep == '-') {
                p = ep + 1; // none of it is also a match
                continue;
            }
            s = nullptr;
        } else {
            switch (*ep) {
            case '?': {
                // With '?', taking the one character is tried first; if the rest fails from there,
                // the item is skipped.
                if (const char* result = Match(m, s + 1, ep + 1)) {
                    s = result;
                } else {
                    p = ep + 1;
                    continue;
                }
                break;
            }
            // The first character already matched, so the run is counted from the next one.
            case '+': s = MaxExpand(m, s + 1, p, ep); break;
            case '*': s = MaxExpand(m, s, p, ep); break;
            case '-': s = MinExpand(m, s, p, ep); break;
            default:
                // A plain item without a suffix consumes one character and the loop goes on.
                ++s;
                p = ep;
                continue;
            }
        }
        ++m.depth;
        return s;
    }
    ++m.depth;
    return s;
}

// Binds the matcher to one subject and pattern; the capture slots are left as they are because
// level bounds every read.
void Prepare(Matcher& m, lua_State* L, const char* s, std::size_t ls, const char* p, std::size_t lp) {
    m.L = L;
    m.subject = s;
    m.subjectEnd = s + ls;
    m.patternEnd = p + lp;
    m.depth = MaxDepth;
    m.level = 0;
    m.steps = 0;
}

// Pushes capture i; asked for slot 0 with no captures, it pushes the whole match s..e, and a
// position capture is pushed 1-based, e.g. "()ll" in "hello" gives 3.
void PushCapture(Matcher& m, int i, const char* s, const char* e) {
    if (i >= m.level) {
        if (i != 0)
            luaL_error(m.L, "invalid capture index %%%d", i + 1);
        lua_pushlstring(m.L, s, std::size_t(e - s)); // the whole match
        return;
    }
    const std::ptrdiff_t length = m.capture[i].length;
    if (length == OpenCapture)
        luaL_error(m.L, "unfinished capture");
    if (length == PositionCapture)
        lua_pushinteger(m.L, (m.capture[i].start - m.subject) + 1);
    else
        lua_pushlstring(m.L, m.capture[i].start, std::size_t(length));
}

int PushCaptures(Matcher& m, const char* s, const char* e, bool wholeIfNone) {
    // string.match and gmatch return the whole match when the pattern has no captures; find passes
    // false, so it pushes nothing and never needs s or e.
    const int count = m.level == 0 && wholeIfNone ? 1 : m.level;
    luaL_checkstack(m.L, count, "too many captures");
    for (int i = 0; i < count; ++i)
        PushCapture(m, i, s, e);
    return count;
}

// Turns a Lua 1-based, possibly negative start into a 1-based index: with length 10, -3 gives 8,
// -20 and 0 give 1, and 12 stays 12 for the caller to reject.
std::size_t StartIndex(lua_Integer position, std::size_t length) {
    if (position > 0)
        return std::size_t(position);
    if (position == 0)
        return 1;
    if (position < -lua_Integer(length))
        return 1;
    return std::size_t(lua_Integer(length) + position + 1);
}

bool HasSpecials(const char* p, std::size_t lp) {
    for (std::size_t i = 0; i < lp; ++i)
        if (p[i] != '\0' && std::strchr(Specials, p[i]))
            return true;
    return false;
}

// A plain search, each candidate counted by the length compared.
const char* FindPlain(lua_State* L, const char* s, std::size_t ls, const char* p, std::size_t lp) {
    // An empty needle is found at once, where the search starts.
    if (lp == 0)
        return s;
    if (lp > ls)
        return nullptr;
    std::int64_t steps = 0;
    const char* last = s + (ls - lp);
    const char* found = nullptr;
    // Each candidate costs one step, plus the needle's length when its first byte matches; the
    // charge goes out every 4096 steps.
    for (const char* at = s; at <= last && !found; ++at) {
        ++steps;
        if (*at == *p) {
            steps += std::int64_t(lp);
            if (std::memcmp(at, p, lp) == 0)
                found = at;
        }
        if (steps >= 4096) {
            ChargePatternSteps(L, steps);
            steps = 0;
        }
    }
    ChargePatternSteps(L, steps);
    return found;
}

int FindOrMatch(lua_State* L, bool find) {
    std::size_t ls = 0, lp = 0;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    // Zero-based offset where the search starts; init equal to ls is kept, since an empty match is
    // still possible at the end.
    const std::size_t init = StartIndex(luaL_optinteger(L, 3, 1), ls) - 1;
    if (init > ls) {
        luaL_pushfail(L);
        return 1;
    }
    // A fourth argument that is true, or a pattern without special characters, takes the plain
    // byte search.
    if (find && (lua_toboolean(L, 4) || !HasSpecials(p, lp))) {
        const char* at = FindPlain(L, s + init, ls - init, p, lp);
        if (!at) {
            luaL_pushfail(L);
            return 1;
        }
        lua_pushinteger(L, (at - s) + 1);
        // The end is inclusive and 1-based, e.g. "ll" in "hello" gives 3 and 4.
        lua_pushinteger(L, lua_Integer((at - s) + lp));
        return 2;
    }
    Matcher m;
    // A leading '^' is removed from the pattern and instead limits the search to the one starting
    // position.
    const bool anchor = lp > 0 && *p == '^';
    if (anchor) {
        ++p;
        --lp;
    }
    Prepare(m, L, s, ls, p, lp);
    const char* from = s + init;
    do {
        // Each starting position begins with no captures and the full depth allowance.
        m.level = 0;
        m.depth = MaxDepth;
        if (const char* end = Match(m, from, p)) {
            Settle(m);
            if (find) {
                lua_pushinteger(L, (from - s) + 1);
                lua_pushinteger(L, end - s);
                // find returns the start and end of the match and then only the explicit captures.
                return PushCaptures(m, nullptr, nullptr, false) + 2;
            }
            return PushCaptures(m, from, end, true);
        }
    } while (from++ < m.subjectEnd && !anchor);
    Settle(m);
    luaL_pushfail(L);
    return 1;
}

int Find(lua_State* L) { return FindOrMatch(L, true); }
int MatchFunction(lua_State* L) { return FindOrMatch(L, false); }

// Lives in a userdata upvalue of the gmatch iterator, so the search position persists between
// calls.
struct Iteration {
    Matcher m;
    const char* from;
    // End of the previous match; a match ending there again is refused, so an empty match right
    // after a match is not produced.
    const char* lastMatch;
};

int NextMatch(lua_State* L) {
    auto* it = static_cast<Iteration*>(lua_touserdata(L, lua_upvalueindex(3)));
    std::size_t ls = 0, lp = 0;
    // The subject and the pattern are kept as upvalues: the pointers stay good.
    const char* s = lua_tolstring(L, lua_upvalueindex(1), &ls);
    const char* p = lua_tolstring(L, lua_upvalueindex(2), &lp);
    // The matcher is bound again on every call because the Lua state making the call is not always
    // the same one.
    Prepare(it->m, L, s, ls, p, lp);
    for (const char* from = it->from; from <= it->m.subjectEnd; ++from) {
        it->m.level = 0;
        it->m.depth = MaxDepth;
        const char* end = Match(it->m, from, p);
        if (end && end != it->lastMatch) {
            // The next call resumes where this match ended.
            it->from = it->lastMatch = end;
            Settle(it->m);
            return PushCaptures(it->m, from, end, true);
        }
    }
    Settle(it->m);
    // Leaves the start position past the end, so any further call returns nothing at once.
    it->from = it->m.subjectEnd + 1;
    return 0;
}

int GMatch(lua_State* L) {
    std::size_t ls = 0;
    const char* s = luaL_checklstring(L, 1, &ls);
    luaL_checkstring(L, 2);
    const std::size_t init = StartIndex(luaL_optinteger(L, 3, 1), ls) - 1;
    // Only the subject and the pattern stay below the userdata, so the closure takes exactly those
    // three upvalues in order.
    lua_settop(L, 2);
    auto* it = static_cast<Iteration*>(lua_newuserdatauv(L, sizeof(Iteration), 0));
    it->from = s + (init > ls ? ls + 1 : init);
    it->lastMatch = nullptr;
    lua_pushcclosure(L, &NextMatch, 3);
    return 1;
}

// Appends the replacement for the match s..e: a string expands "%0".."%9" and "%%", a function
// gets the captures, a table is indexed by the first capture.
void AddReplacement(Matcher& m, luaL_Buffer& b, const char* s, const char* e, int kind) {
    lua_State* L = m.L;
    if (kind == LUA_TSTRING || kind == LUA_TNUMBER) {
        std::size_t l = 0;
        const char* news = lua_tolstring(L, 3, &l);
        const char* end = news + l;
        for (const char* at = news; at < end; ++at) {
            Step(m);
            if (*at != Escape) {
                luaL_addchar(&b, *at);
                continue;
            }
            ++at;
            if (at == end || *at == Escape) {
                if (at == end)
                    luaL_error(L, "invalid use of '%c' in replacement string", Escape);
                luaL_addchar(&b, *at);
            } else if (std::isdigit(static_cast<unsigned char>(*at))) {
                if (*at == '0')
                    luaL_addlstring(&b, s, std::size_t(e - s));
                else {
                    // The digit becomes a slot index; "%1" with no captures gives the whole match.
                    PushCapture(m, *at - '1', s, e);
                    luaL_tolstring(L, -1, nullptr);
                    lua_remove(L, -2);
                    luaL_addvalue(&b);
                }
            } else {
                luaL_error(L, "invalid use of '%c' in replacement string", Escape);
            }
        }
        return;
    }
    if (kind == LUA_TFUNCTION) {
        lua_pushvalue(L, 3);
        const int n = PushCaptures(m, s, e, true);
        lua_call(L, n, 1);
    } else {
        PushCapture(m, 0, s, e);
        lua_gettable(L, 3);
    }
    // A nil or false result keeps the matched text unchanged.
    if (!lua_toboolean(L, -1)) {
        lua_pop(L, 1);
        luaL_addlstring(&b, s, std::size_t(e - s)); // keeps the original text
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    } else {
        luaL_addvalue(&b);
    }
}

int GSub(lua_State* L) {
    std::size_t ls = 0, lp = 0;
    const char* src = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    const int kind = lua_type(L, 3);
    // By default allows ls + 1 replacements, one for an empty match at each position including the
    // end.
    const lua_Integer maxN = luaL_optinteger(L, 4, lua_Integer(ls) + 1);
    luaL_argexpected(L, kind == LUA_TNUMBER || kind == LUA_TSTRING || kind == LUA_TFUNCTION || kind == LUA_TTABLE, 3,
                     "string/function/table");
    const bool anchor = lp > 0 && *p == '^';
    if (anchor) {
        ++p;
        --lp;
    }
    Matcher m;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    Prepare(m, L, src, ls, p, lp);
    const char* lastMatch = nullptr;
    lua_Integer n = 0;
    while (n < maxN) {
        m.level = 0;
        m.depth = MaxDepth;
        const char* e = Match(m, src, p);
        // Accepted only if it does not end where the previous match ended, e.g. "%w*" over "abc"
        // gives one replacement, not a second empty one at the end.
        if (e && e != lastMatch) {
            ++n;
            AddReplacement(m, b, src, e, kind);
            src = lastMatch = e;
        } else if (src < m.subjectEnd) {
            // No match at this position: the character is copied and the search moves one on.
            luaL_addchar(&b, *src++);
        } else {
            break;
        }
        if (anchor)
            break;
    }
    Settle(m);
    // Copies whatever the loop did not reach, after the replacement limit, an anchored attempt or
    // the end of the subject.
    luaL_addlstring(&b, src, std::size_t(m.subjectEnd - src));
    luaL_pushresult(&b);
    lua_pushinteger(L, n);
    return 2;
}

} // namespace

// Overwrites find, match, gmatch and gsub in the global string table, which must already be open;
// other fields stay as they are.
void InstallCountedPatterns(lua_State* L) {
    lua_getglobal(L, LUA_STRLIBNAME);
    const luaL_Reg functions[] = {
        {"find", &Find}, {"match", &MatchFunction}, {"gmatch", &GMatch}, {"gsub", &GSub}, {nullptr, nullptr}};
    luaL_setfuncs(L, functions, 0);
    lua_pop(L, 1);
}
