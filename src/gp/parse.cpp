// The tree text reader: one pass with an explicit stack of open functions.

#include <fmt/format.h>

#include "gp/primitives.hpp"
#include "gp/text.hpp"
#include "quoted.hpp"

namespace quorlane::gp {

namespace {

// A function whose `(` has been read but not its `)`; while its arguments are read, done is also
// the index of the current one.
struct Open {
    std::uint32_t primitive;
    std::size_t done;  // arguments complete
};

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    void skip_whitespace() {
        while (pos_ < text_.size()) {
            const std::size_t n = whitespace_length(text_, pos_);
            if (n == 0) return;
            pos_ += n;
        }
    }
    // Stops before a delimiter or whitespace without consuming it, so the result is empty at the
    // end of the text or where a delimiter stands in place of a name.
    std::string_view token() {
        const std::size_t start = pos_;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '(' || c == ')' || c == ',' || whitespace_length(text_, pos_) > 0) break;
            ++pos_;
        }
        return text_.substr(start, pos_ - start);
    }
    bool take(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool at_end() const { return pos_ == text_.size(); }
    std::size_t pos() const { return pos_; }
    Error fault(std::size_t at, const std::string& message) const {
        return Error::invalid_genome(fmt::format("at byte {} of {}: {}", at, quoted(text_), message));
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

// Appends nodes in reading order, each function before its arguments: `add(x, 1)` gives add, x, 1.
// The variable expected holds the type the next subtree must return, starting with the root type.
// Nesting grows the vector of open functions, not the call stack. Limits on depth and size aren't
// checked here.
Result<Tree> Tables::parse(std::string_view text) const {
    Reader r(text);
    Tree tree;
    std::vector<Open> open;
    Type expected = root_;
    for (;;) {
        r.skip_whitespace();
        const std::size_t start = r.pos();
        const std::string_view tok = r.token();
        if (tok.empty()) return fail(r.fault(r.pos(), "expected a name or a number"));
        // Names are tried before numbers, and no token can be both, because build refuses names
        // that read as numbers.
        if (const auto index = index_of(tok)) {
            const Type returned = returns_[*index];
            if (returned != expected)
                return fail(r.fault(start, fmt::format("`{}` returns `{}` where `{}` is expected", tok,
                                                       types_[returned.index], types_[expected.index])));
            tree.nodes.push_back(Node::primitive(*index));
            if (!args_[*index].empty()) {
                r.skip_whitespace();
                if (!r.take('(')) return fail(r.fault(r.pos(), "expected `(`"));
                open.push_back({*index, 0});
                expected = args_[*index][0];
                continue;
            }
        } else {
            const auto value = primitives::read_number(tok);
            if (!value) return fail(r.fault(start, fmt::format("`{}` isn't a primitive of the set", tok)));
            const Constants* constants = constants_of(expected);
            if (constants == nullptr)
                return fail(r.fault(start, fmt::format("the constant {} where `{}`, which has no constants, is expected",
                                                       tok, types_[expected.index])));
            if (!constants->contains(*value))
                return fail(r.fault(
                    start, fmt::format("the constant {} isn't one of the constants of `{}`", tok, types_[expected.index])));
            tree.nodes.push_back(Node::constant(expected, *value));
        }
        // A subtree is complete: close every function whose last argument it was.
        for (;;) {
            if (open.empty()) {
                r.skip_whitespace();
                if (!r.at_end()) return fail(r.fault(r.pos(), "expected the end of the tree"));
                return tree;
            }
            Open& top = open.back();
            const auto& args = args_[top.primitive];
            // In `add(x, 1)`, x raises done to 1, below 2, so a comma must follow and the second
            // argument's type becomes the expected one; the constant raises it to 2, so `)` must
            // follow.
            ++top.done;
            r.skip_whitespace();
            if (top.done < args.size()) {
                if (!r.take(',')) return fail(r.fault(r.pos(), "expected `,`"));
                expected = args[top.done];
                break;
            }
            if (!r.take(')')) return fail(r.fault(r.pos(), "expected `)`"));
            // The function just closed is itself a complete argument of the one below it, so the
            // loop goes round again without reading a token. That is how `))` closes two levels.
            open.pop_back();
        }
    }
}

}  // namespace quorlane::gp
