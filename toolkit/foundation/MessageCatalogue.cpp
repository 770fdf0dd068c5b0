/*
 * Reads a gettext catalogue into a table from msgid to translated forms and looks texts up in it.
 * Parsing takes two passes: the first goes line by line and gathers raw entries, the second checks
 * them, takes the plural rule from the header entry and fills the table. The rule is kept as text
 * and evaluated afresh by a small recursive-descent evaluator whenever a form has to be chosen for
 * a count. Damage found in either pass discards everything read so far.
 */
#include "toolkit/foundation/MessageCatalogue.h"

#include <cctype>
#include <cstdint>

namespace tk {

namespace {

// Evaluates a Plural-Forms expression: C's operators on unsigned integers
// with `n`, as gettext defines them. Parsing fails on anything else.
class PluralExpression {
  public:
    PluralExpression(std::string_view text, uint64_t n) : text_(text), n_(n) {}

    // Good for one call per object, since the cursor only moves forward. Text left over after a
    // complete expression is a failure too: "n 1" stops before the 1 and gives nothing.
    std::optional<uint64_t> evaluate() {
        uint64_t value = ternary();
        skipBlanks();
        if (failed_ || at_ != text_.size())
            return std::nullopt;
        return value;
    }

  private:
    // Each level below handles one precedence and calls the next tighter one, computing while it
    // parses. For "n%10==1 && n%100!=11 ? 0 : 1" and n = 21 the condition is 1 && 1, giving 0; for
    // n = 11 it is 1 && 0, giving 1. Both branches are parsed whichever is chosen, because the
    // cursor has to pass them.
    uint64_t ternary() {
        uint64_t condition = logicalOr();
        if (!take("?"))
            return condition;
        uint64_t yes = ternary();
        if (!take(":"))
            return fail();
        uint64_t no = ternary();
        return condition ? yes : no;
    }
    uint64_t logicalOr() {
        uint64_t value = logicalAnd();
        while (take("||")) {
            // The right side is read into a variable first: written straight after ||, it would be
            // skipped when value is already true and the cursor would stay in front of it.
            uint64_t right = logicalAnd();
            value = value || right;
        }
        return value;
    }
    uint64_t logicalAnd() {
        uint64_t value = equality();
        while (take("&&")) {
            uint64_t right = equality();
            value = value && right;
        }
        return value;
    }
    uint64_t equality() {
        uint64_t value = relation();
        for (;;) {
            if (take("=="))
                value = value == relation();
            else if (take("!="))
                value = value != relation();
            else
                return value;
        }
    }
    uint64_t relation() {
        uint64_t value = additive();
        for (;;) {
            if (take("<="))
                value = value <= additive();
            else if (take(">="))
                value = value >= additive();
            else if (take("<"))
                value = value < additive();
            else if (take(">"))
                value = value > additive();
            else
                return value;
        }
    }
    // Works from left to right on unsigned numbers, so a result below zero wraps: with n = 1,
    // "n-2" is 2^64 - 1 and "n-2 < 3" is false.
    uint64_t additive() {
        uint64_t value = multiplicative();
        for (;;) {
            if (take("+"))
                value += multiplicative();
            else if (take("-"))
                value -= multiplicative();
            else
                return value;
        }
    }
    uint64_t multiplicative() {
        uint64_t value = unary();
        for (;;) {
            char op = peekOperator("*/%");
            if (!op)
                return value;
            // peekOperator only looks, so the operator is passed over here.
            ++at_;
            uint64_t right = unary();
            if (op == '*')
                value *= right;
            else if (right == 0)
                return fail();
            else
                value = op == '/' ? value / right : value % right;
        }
    }
    uint64_t unary() {
        if (take("!"))
            return !unary();
        return primary();
    }
    uint64_t primary() {
        skipBlanks();
        // depth_ counts the primaries still open, which grows with nested parentheses: 63 pairs
        // around n are accepted, a 64th fails.
        if (++depth_ > 64)
            return fail();
        uint64_t value = 0;
        if (take("(")) {
            value = ternary();
            if (!take(")"))
                value = fail();
        } else if (at_ < text_.size() && text_[at_] == 'n') {
            ++at_;
            value = n_;
        } else if (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
            while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_])))
                value = value * 10 + uint64_t(text_[at_++] - '0');
        } else {
            value = fail();
        }
        --depth_;
        return value;
    }

    // Takes `op` when it comes next; "!" is not the start of "!=", nor "<" of "<=".
    bool take(std::string_view op) {
        skipBlanks();
        if (text_.substr(at_, op.size()) != op)
            return false;
        if (op.size() == 1 && (op == "!" || op == "<" || op == ">") &&
            text_.substr(at_ + 1, 1) == "=")
            return false;
        at_ += op.size();
        return true;
    }
    char peekOperator(std::string_view ops) {
        skipBlanks();
        if (at_ < text_.size() && ops.find(text_[at_]) != std::string_view::npos)
            return text_[at_];
        return 0;
    }
    void skipBlanks() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_])))
            ++at_;
    }
    // Moving the cursor to the end makes every later take and peekOperator miss, so the loops in
    // the callers finish without checking failed_. The 0 returned is a placeholder that evaluate
    // discards.
    uint64_t fail() {
        failed_ = true;
        at_ = text_.size();
        return 0;
    }

    // A view, so the text must outlive the evaluator.
    std::string_view text_;
    uint64_t n_;
    // Never passes text_.size(); substr in take would throw beyond it.
    size_t at_ = 0;
    int depth_ = 0;
    bool failed_ = false;
};

// One quoted PO string starting at text[at] == '"', escapes resolved.
std::optional<std::string> quoted(std::string_view line, size_t at) {
    if (at >= line.size() || line[at] != '"')
        return std::nullopt;
    std::string out;
    for (size_t i = at + 1; i < line.size(); ++i) {
        char c = line[i];
        if (c == '"') {
            // Only blanks may follow the closing quote; a second text on the same line makes the
            // whole line unreadable.
            for (size_t j = i + 1; j < line.size(); ++j) {
                if (!std::isspace(static_cast<unsigned char>(line[j])))
                    return std::nullopt;
            }
            return out;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == line.size())
            return std::nullopt;
        switch (line[i]) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'a':
                out += '\a';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'v':
                out += '\v';
                break;
            case '\\':
                out += '\\';
                break;
            case '"':
                out += '"';
                break;
            // Other escapes, octal and hexadecimal ones included, are refused rather than copied
            // as they stand.
            default:
                return std::nullopt;
        }
    }
    return std::nullopt;
}

// An entry as written, before it is checked. The optionals tell a missing keyword from an empty
// text, which matters because the header is the entry whose msgid is present and empty. A plain
// msgstr is stored as form 0.
struct Entry {
    std::optional<std::string> context, msgid, plural;
    std::map<int, std::string> msgstr;
    bool fuzzy = false;
};

// The value of "Name: value" in a catalogue's header.
std::string headerField(const std::string& header, const std::string& name) {
    size_t at = 0;
    while (at < header.size()) {
        size_t end = header.find('\n', at);
        if (end == std::string::npos)
            end = header.size();
        std::string_view line(header.data() + at, end - at);
        // Matches at the start of a line only. The value keeps the blank after the colon, which
        // callers trim where it matters.
        if (line.substr(0, name.size() + 1) == name + ":")
            return std::string(line.substr(name.size() + 1));
        at = end + 1;
    }
    return {};
}

std::string trimmed(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return std::string(s.substr(b, e - b));
}

}  // namespace

MessageCatalogue MessageCatalogue::parse(std::string_view text, std::string& error) {
    MessageCatalogue catalogue;
    std::vector<Entry> entries;
    Entry current;
    // The text that a following quoted line is appended to. It points into `current`, so it must
    // be cleared whenever `current` is moved away or replaced.
    std::string* continued = nullptr;
    int lineNumber = 0;
    // Closes the entry being read. Without a msgid there is nothing to keep, but the context and
    // the fuzzy mark are still reset so they can't leak into the next entry.
    auto finish = [&] {
        if (current.msgid)
            entries.push_back(std::move(current));
        current = Entry{};
        continued = nullptr;
    };
    auto damaged = [&](const std::string& why) {
        error = "line " + std::to_string(lineNumber) + ": " + why;
        return MessageCatalogue{};
    };

    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        // On the last line `at` becomes size + 1 below, which ends the loop.
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ++lineNumber;
        at = end + 1;

        size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos) {
            // A blank line ends a continued text but not the entry.
            continued = nullptr;
            continue;
        }
        line.remove_prefix(first);
        if (line[0] == '#') {
            // Comments stand before the entry they describe. Once the current one has a
            // translation, a comment belongs to the next, so the current one is closed first;
            // otherwise "#, fuzzy" would mark the wrong entry.
            if (current.msgid && !current.msgstr.empty())
                finish();
            if (line.substr(0, 2) == "#,") {
                if (line.find("fuzzy") != std::string_view::npos)
                    current.fuzzy = true;
            }
            // "#~" entries are obsolete and skipped with the other comments.
            continue;
        }
        if (line[0] == '"') {
            auto part = quoted(line, 0);
            if (!part || !continued)
                return damaged("a text that continues nothing");
            *continued += *part;
            continue;
        }
        size_t space = line.find_first_of(" \t");
        if (space == std::string_view::npos)
            return damaged("a keyword without a text");
        std::string_view keyword = line.substr(0, space);
        size_t quote = line.find('"', space);
        auto value = quote == std::string_view::npos ? std::nullopt : quoted(line, quote);
        // Only blanks may stand between the keyword and its opening quote.
        if (!value || line.find_first_not_of(" \t", space) != quote)
            return damaged("a keyword without a quoted text");

        // A new entry starts at its context or, without one, at its msgid.
        if ((keyword == "msgctxt" || keyword == "msgid") && current.msgid)
            finish();
        if (keyword == "msgctxt") {
            current.context = *value;
            continued = &*current.context;
        } else if (keyword == "msgid") {
            current.msgid = *value;
            continued = &*current.msgid;
        } else if (keyword == "msgid_plural" && current.msgid && !current.plural) {
            current.plural = *value;
            continued = &*current.plural;
        } else if (keyword == "msgstr" && current.msgid && !current.plural) {
            continued = &(current.msgstr[0] = *value);
        } else if (keyword.substr(0, 7) == "msgstr[" && keyword.back() == ']' && current.plural) {
            // The 8 characters dropped are "msgstr[" and "]": "msgstr[2]" has 9, leaving "2". A
            // bare "msgstr[" fails the test for the closing bracket, so the subtraction can't go
            // below zero.
            std::string index(keyword.substr(7, keyword.size() - 8));
            if (index.empty() || index.size() > 2 ||
                index.find_first_not_of("0123456789") != std::string::npos)
                return damaged("a plural form index that is not a small number");
            // At most two digits get here, so stoi can't overflow. "1" and "01" are the same form
            // and count as given twice.
            int form = std::stoi(index);
            if (current.msgstr.count(form))
                return damaged("a plural form given twice");
            continued = &(current.msgstr[form] = *value);
        } else {
            return damaged("an unexpected " + std::string(keyword));
        }
    }
    // No later keyword closes the last entry.
    finish();

    for (auto& entry : entries) {
        if (entry.msgstr.empty()) {
            lineNumber = 0;
            return damaged("an entry without a translation: " + *entry.msgid);
        }
        // Tested before the fuzzy mark, so a fuzzy header still sets the plural rule. Without a
        // Plural-Forms field the defaults stay: two forms, "n != 1".
        if (entry.msgid->empty() && !entry.context) {
            std::string forms = headerField(entry.msgstr[0], "Plural-Forms");
            if (forms.empty())
                continue;
            size_t count = forms.find("nplurals=");
            size_t rule = forms.find("plural=", count == std::string::npos ? 0 : count + 9);
            if (count == std::string::npos || rule == std::string::npos)
                return damaged("a Plural-Forms header without nplurals and plural");
            // For " nplurals=2; plural=(n != 1);" count is 1 and the semicolon is at 11, so one
            // character is taken from 10: "2". The rule starts at 20 and loses its final
            // semicolon, leaving "(n != 1)".
            std::string countText =
                trimmed(forms.substr(count + 9, forms.find(';', count) - count - 9));
            std::string ruleText = trimmed(forms.substr(rule + 7));
            if (!ruleText.empty() && ruleText.back() == ';')
                ruleText.pop_back();
            // The number of forms must be one digit from 1 to 9. Evaluating the rule once with n =
            // 1 finds syntax errors now, though a rule may still fail for another n.
            if (countText.empty() || countText.size() > 1 || !std::isdigit(countText[0]) ||
                countText == "0" || !PluralExpression(ruleText, 1).evaluate())
                return damaged("a Plural-Forms header that cannot be read: " + forms);
            catalogue.pluralCount_ = countText[0] - '0';
            catalogue.pluralRule_ = ruleText;
            continue;
        }
        if (entry.fuzzy || entry.context)
            continue;
        std::vector<std::string> forms;
        for (auto& [index, translated] : entry.msgstr) {
            // The map yields indexes in ascending order whatever their order in the file, so this
            // finds gaps: with forms 0 and 2, index 2 arrives when one form is stored.
            if (index != int(forms.size()))
                return damaged("plural forms out of order: " + *entry.msgid);
            forms.push_back(std::move(translated));
        }
        // When a msgid occurs twice, the later entry replaces the earlier.
        catalogue.entries_[*entry.msgid] = std::move(forms);
    }
    return catalogue;
}

int MessageCatalogue::pluralForm(long count) const {
    // Takes the magnitude without overflow: negating the lowest long directly is undefined. For -5
    // this is -(-4) + 1 = 5.
    uint64_t n = count < 0 ? uint64_t(-(count + 1)) + 1 : uint64_t(count);
    // If the rule fails for this n, the choice falls back to form 0 for one and form 1 for the
    // rest. A result past the last form is then brought down to it.
    auto form = PluralExpression(pluralRule_, n).evaluate().value_or(n != 1);
    return form < uint64_t(pluralCount_) ? int(form) : pluralCount_ - 1;
}

std::optional<std::string> MessageCatalogue::translation(const std::string& msgid,
                                                         long count) const {
    auto it = entries_.find(msgid);
    if (it == entries_.end())
        return std::nullopt;
    const auto& forms = it->second;
    // An entry with a single form ignores the count. The rule can name a form this entry lacks, as
    // parse does not compare an entry's forms with nplurals; the test below then answers with
    // none.
    size_t form = forms.size() > 1 ? size_t(pluralForm(count)) : 0;
    if (form >= forms.size() || forms[form].empty())
        return std::nullopt;
    return forms[form];
}

}  // namespace tk
