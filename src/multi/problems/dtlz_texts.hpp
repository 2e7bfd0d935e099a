#pragma once
// The members every DTLZ problem and variant defines alike: its constructor over the
// number of variables, its name and its source. Used in the units that define them;
// the constrained variants whose base problem has another name take the name and the
// source alone.

#define QUORLANE_DTLZ_NAME_AND_SOURCE(Type, text, citation, link)                                             \
    template <std::size_t M>                                                                                   \
    std::string_view Type<M>::name() const {                                                                   \
        return text;                                                                                           \
    }                                                                                                          \
    template <std::size_t M>                                                                                   \
    std::string_view Type<M>::reference() const {                                                              \
        return citation;                                                                                       \
    }                                                                                                          \
    template <std::size_t M>                                                                                   \
    std::optional<std::string_view> Type<M>::reference_url() const {                                           \
        return link;                                                                                           \
    }

#define QUORLANE_DTLZ_TEXTS(Type, text, citation, link)                                                       \
    template <std::size_t M>                                                                                   \
    Type<M>::Type(std::uint64_t variables) : DtlzProblem<M>(text, variables) {}                                \
    QUORLANE_DTLZ_NAME_AND_SOURCE(Type, text, citation, link)
