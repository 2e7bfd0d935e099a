#pragma once
// The checkpoint target's choice of saved type by an input's first byte, and the family
// of `make fuzz-checkpoint FAMILY=...` each choice belongs to: one row per choice. Below
// 0xE0, choice t is picked by 2t (raw) and 2t + 1 (framed), t = (byte >> 1) % 26; from
// 0xE0 up, by 0xE0 + 2t and 0xE1 + 2t, t = (byte >> 1) & 15. The saved type is the key of
// tests/python/test_resume_sweep.py whose files seed the choice ("" where a choice has no
// seeds of its own: the payload words, and a second byte of a type already seeded).
// The target (checkpoint_fuzz.cpp), the seed writer (make_seeds.py, which reads the rows
// as text: keep one row per line) and the Makefile's family list all read this table.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace fuzz {

enum class Range { low, high };

struct Choice {
    Range range;
    unsigned t;
    std::string_view saved_type;
    std::string_view family;
};

inline constexpr Choice checkpoint_choices[] = {
    {Range::low, 0, "", "payload"},
    {Range::low, 1, "ga_real", "ga_real"},
    {Range::low, 2, "ga_integer", "ga_integer"},
    {Range::low, 3, "ga_binary", "ga_binary"},
    {Range::low, 4, "ga_permutation", "ga_permutation"},
    {Range::low, 5, "ga_adaptive", "ga_adaptive"},
    {Range::low, 6, "de", "de"},
    {Range::low, 7, "islands_de", "islands"},
    {Range::low, 8, "islands_ga_real", "islands"},
    {Range::low, 9, "islands_ga_integer", "islands"},
    {Range::low, 10, "islands_ga_binary", "islands"},
    {Range::low, 11, "islands_ga_permutation", "islands"},
    {Range::low, 12, "islands_ga_adaptive", "islands"},
    {Range::low, 13, "es", "es"},
    {Range::low, 14, "pso", "pso"},
    {Range::low, 15, "cmaes", "cmaes"},
    {Range::low, 16, "open_es", "open_es"},
    {Range::low, 17, "nsga2_real_3", "nsga2"},
    {Range::low, 18, "nsga3_real_3", "nsga3"},
    {Range::low, 19, "moead_real_3", "moead"},
    {Range::low, 20, "moead_real_de_3", "moead_de"},
    {Range::low, 21, "spea2_real_3", "spea2"},
    {Range::low, 22, "sms_emoa_real_3", "sms_emoa"},
    {Range::low, 23, "ga_tree", "ga_tree"},
    {Range::low, 24, "islands_ga_tree", "islands"},
    {Range::low, 25, "nsga2_tree_2", "nsga2"},
    {Range::high, 0, "lbfgsb", "lbfgsb"},
    {Range::high, 1, "first_order", "first_order"},
    {Range::high, 2, "nelder_mead", "nelder_mead"},
    {Range::high, 3, "local_search_permutation", "local_search"},
    {Range::high, 4, "local_search_real", "local_search"},
    {Range::high, 5, "local_search_binary", "local_search"},
    {Range::high, 6, "local_search_integer", "local_search"},
    {Range::high, 7, "", "local_search"},
    {Range::high, 8, "mma", "mma"},
    {Range::high, 9, "continuation_first_order", "continuation"},
    {Range::high, 10, "continuation_lbfgsb", "continuation"},
    {Range::high, 11, "continuation_mma", "continuation"},
    {Range::high, 12, "bo", "bo"},
    {Range::high, 13, "bo_integer", "bo"},
    {Range::high, 14, "neat", "neat"},
    {Range::high, 15, "local_search_adaptive", "local_search"},
};

inline constexpr unsigned low_choices = 26;
inline constexpr unsigned high_choices = 16;

// Every choice once, in order: family_of indexes the rows by choice.
static_assert(std::size(checkpoint_choices) == low_choices + high_choices);
static_assert([] {
    for (unsigned i = 0; i < low_choices + high_choices; ++i) {
        const Choice& c = checkpoint_choices[i];
        if (c.range != (i < low_choices ? Range::low : Range::high) || c.t != (i < low_choices ? i : i - low_choices))
            return false;
    }
    return true;
}());

// The family a first byte picks.
constexpr std::string_view family_of(std::uint8_t first) {
    if (first >= 0xE0) return checkpoint_choices[low_choices + ((first >> 1) & 15)].family;
    return checkpoint_choices[(first >> 1) % low_choices].family;
}

}  // namespace fuzz
