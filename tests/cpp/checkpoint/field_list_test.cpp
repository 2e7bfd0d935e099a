// The archives a saved state's field list is driven by: the saved form of each field
// type against hand-written bytes, the refusals and the first-failure rule; and, over
// the golden file of every saved type with a field list, that the list names every
// member of its state once and both directions follow it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "golden.hpp"
#include "checkpoint/archive.hpp"
#include "checkpoint/bo_codec.hpp"
#include "checkpoint/cmaes_codec.hpp"
#include "checkpoint/de_codec.hpp"
#include "checkpoint/es_codec.hpp"
#include "checkpoint/first_order_codec.hpp"
#include "checkpoint/ga_codec.hpp"
#include "checkpoint/islands_codec.hpp"
#include "checkpoint/lbfgsb_codec.hpp"
#include "checkpoint/local_search_codec.hpp"
#include "checkpoint/mma_codec.hpp"
#include "checkpoint/moead_codec.hpp"
#include "checkpoint/multi_records.hpp"
#include "checkpoint/neat_codec.hpp"
#include "checkpoint/nelder_mead_codec.hpp"
#include "checkpoint/nsga2_codec.hpp"
#include "checkpoint/nsga3_codec.hpp"
#include "checkpoint/open_es_codec.hpp"
#include "checkpoint/pso_codec.hpp"
#include "checkpoint/sms_emoa_codec.hpp"
#include "checkpoint/spea2_codec.hpp"
#include "checkpoint/tree_codec.hpp"

namespace quorlane::checkpoint::field_list_test {

enum class Shade : std::uint8_t { Light, Mid, Dark };
constexpr Shade saved_last(Shade) { return Shade::Dark; }

namespace {

struct Inner {
    double x = 0;
    std::uint64_t n = 0;
    template <class Archive>
    void fields(Archive& ar) {
        ar(x, n);
    }
};

struct Alternative {
    bool on = false;
    template <class Archive>
    void fields(Archive& ar) {
        ar(on);
    }
};

// One field of every saved form.
struct Sample {
    bool flag = false;
    Shade shade = Shade::Light;
    std::uint64_t big = 0;
    std::uint32_t age = 0;
    std::int64_t signed_count = 0;
    double value = 0;
    std::vector<double> values;
    std::optional<std::uint64_t> maybe;
    std::vector<std::uint64_t> counts;
    std::deque<bool> flags;
    std::pair<double, double> both{};
    std::variant<Inner, Alternative> either;
    bool minimize = false;
    std::uint64_t narrow = 0;
    std::optional<std::uint64_t> ring;
    bool kept = false;
    double kept_value = 0;
    std::vector<std::uint64_t> order;

    template <class Archive>
    void fields(Archive& ar) {
        ar(flag, shade, big, age, signed_count, value, values, maybe, counts, flags, both, either, core::sense(minimize),
           core::u32(narrow), core::indexed(ring), core::kept_if(kept, kept_value), core::permutation(order));
    }
};

Sample sample() {
    Sample s;
    s.flag = true;
    s.shade = Shade::Dark;
    s.big = 300;
    s.age = 5;
    s.signed_count = -2;
    s.value = 1.0;
    s.values = {2.0};
    s.maybe = 7;
    s.counts = {1, 128};
    s.flags = {true, false};
    s.both = {-0.0, 0.5};
    s.either = Inner{1.0, 3};
    s.minimize = true;
    s.narrow = 9;
    s.ring = 4;
    s.kept = true;
    s.kept_value = 2.0;
    s.order = {2, 0, 1};
    return s;
}

// The little-endian bytes of 1.0, 2.0, -0.0 and 0.5.
#define ONE 0, 0, 0, 0, 0, 0, 0xF0, 0x3F
#define TWO 0, 0, 0, 0, 0, 0, 0, 0x40
#define NEGATIVE_ZERO 0, 0, 0, 0, 0, 0, 0, 0x80
#define HALF 0, 0, 0, 0, 0, 0, 0xE0, 0x3F

// The sample's bytes, field by field.
const Bytes sample_bytes = {
    1,                  // flag: a bool byte
    2,                  // shade: its index
    0xAC, 0x02,         // big: 300 as a varint
    5,                  // age
    3,                  // signed_count: -2 zigzagged
    ONE,                // value
    1, TWO,             // values: a count, then the doubles
    1, 7,               // maybe: option tag, value
    2, 1, 0x80, 0x01,   // counts
    2, 1, 0,            // flags
    NEGATIVE_ZERO, HALF,  // both
    0, ONE, 3,          // either: index 0, then Inner's fields
    1,                  // minimize: index 1
    9,                  // narrow
    1, 4,               // ring: index 1, then the value
    1, TWO,             // kept, then its value
    3, 2, 0, 1,         // order
};

#undef ONE
#undef TWO
#undef NEGATIVE_ZERO
#undef HALF

TEST(FieldArchive, EachTypeInItsSavedForm) {
    PayloadWriter out;
    WriteArchive w(out);
    Sample s = sample();
    s.fields(w);
    EXPECT_EQ(out.bytes(), sample_bytes);
    EXPECT_EQ(w.count(), 17u);  // the nested Inner's two fields are not the sample's own

    PayloadReader in(sample_bytes);
    ReadArchive r(in);
    Sample back;
    back.fields(r);
    ASSERT_FALSE(r.error());
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_EQ(r.count(), 17u);
    PayloadWriter again;
    write_fields(again, back);
    EXPECT_EQ(again.bytes(), sample_bytes);
    EXPECT_TRUE(std::signbit(back.both.first));
    EXPECT_EQ(std::get<Inner>(back.either).n, 3u);
}

TEST(FieldArchive, AbsentValues) {
    Sample s;
    s.either = Alternative{true};
    PayloadWriter out;
    write_fields(out, s);
    // flag, shade, big, age, signed_count, value (8), values (count 0), maybe (none),
    // counts, flags, both (16), either (index 1, on), minimize, narrow, ring, kept, order.
    Bytes want = {0, 0, 0, 0, 0};
    want.insert(want.end(), 8, 0);
    want.insert(want.end(), {0, 0, 0, 0});
    want.insert(want.end(), 16, 0);
    want.insert(want.end(), {1, 1, 0, 0, 0, 0, 0});
    EXPECT_EQ(out.bytes(), want);

    // A value not kept reads back as zero, whatever the state held before.
    PayloadReader in(want);
    Sample back = sample();
    ASSERT_TRUE(read_fields(in, back));
    EXPECT_FALSE(back.kept);
    EXPECT_EQ(back.kept_value, 0.0);
    EXPECT_FALSE(back.ring);
    EXPECT_FALSE(back.maybe);
    EXPECT_TRUE(std::get<Alternative>(back.either).on);
}

// The sample's bytes with one byte replaced at `at`, or cut to `at` bytes.
struct Damage {
    std::size_t at;
    std::optional<std::uint8_t> byte;  // none: cut
    PayloadError error;
    const char* why;
};

TEST(FieldArchive, RefusalsAndTheFirstFailure) {
    const Damage cases[] = {
        {0, 2, PayloadError::InvalidBool, "a bool byte other than 0 or 1"},
        {1, 3, PayloadError::RecordRejected, "an enumeration index past its last value"},
        {23, 2, PayloadError::InvalidOptionTag, "an option tag other than 0 or 1"},
        {48, 2, PayloadError::RecordRejected, "a variant index past its alternatives"},
        {58, 2, PayloadError::RecordRejected, "a sense index other than 0 or 1"},
        {60, 2, PayloadError::RecordRejected, "an indexed optional past index 1"},
        {62, 2, PayloadError::InvalidOptionTag, "a kept flag other than an option tag"},
        {73, 2, PayloadError::RecordRejected, "a permutation with a repeated value"},
        {20, std::nullopt, PayloadError::EndOfPayload, "cut inside a list of doubles"},
        {sample_bytes.size() - 1, std::nullopt, PayloadError::EndOfPayload, "cut inside the last field"},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.why);
        Bytes bytes = sample_bytes;
        if (c.byte) bytes.at(c.at) = *c.byte;
        else bytes.resize(c.at);
        PayloadReader in(bytes);
        ReadArchive r(in);
        Sample back;
        back.fields(r);
        ASSERT_TRUE(r.error());
        EXPECT_EQ(*r.error(), c.error);
    }

    // Nothing is read after the first failure: the fields behind it keep their values.
    Bytes bytes = sample_bytes;
    bytes[0] = 2;
    PayloadReader in(bytes);
    Sample back;
    back.big = 11;
    EXPECT_EQ(read_fields(in, back).error(), PayloadError::InvalidBool);
    EXPECT_EQ(back.big, 11u);
    EXPECT_EQ(in.position(), 1u);
}

// A count past 2^32 - 1: read at 64-bit width it is a count, at 32-bit width a varint
// that does not end in time.
struct Widths {
    std::uint64_t wide = 0;
    std::uint64_t narrow = 0;
    std::uint32_t age = 0;
    template <class Archive>
    void fields(Archive& ar) {
        ar(wide, core::u32(narrow), age);
    }
};

TEST(FieldArchive, ThirtyTwoBitCounts) {
    const Bytes big = {0x80, 0x80, 0x80, 0x80, 0x10};  // 2^32
    struct Case {
        Bytes bytes;
        std::optional<PayloadError> error;
        const char* why;
    };
    const Case cases[] = {
        {Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 1}, std::nullopt, "2^32 - 1 fits both widths"},
        {Bytes{0x80, 0x80, 0x80, 0x80, 0x10, 0x80, 0x80, 0x80, 0x80, 0x10, 1}, PayloadError::UnterminatedVarint,
         "2^32 is a wide count only"},
        {Bytes{0, 0, 0x80, 0x80, 0x80, 0x80, 0x10}, PayloadError::UnterminatedVarint, "an age of 2^32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        PayloadReader in(c.bytes);
        Widths w;
        const DecodeStatus status = read_fields(in, w);
        if (c.error) {
            EXPECT_EQ(status.error(), *c.error);
        } else {
            ASSERT_TRUE(status);
            EXPECT_EQ(w.narrow, 0xFFFFFFFFu);
        }
    }
    PayloadReader in(big);
    Widths w;
    EXPECT_EQ(read_fields(in, w).error(), PayloadError::EndOfPayload);
    EXPECT_EQ(w.wide, std::uint64_t{1} << 32);
}

// One field of each list, choice and condition tag.
struct Tagged {
    std::uint64_t one = 0;
    std::optional<bool> stop;
    std::vector<std::vector<std::uint64_t>> orders;  // permutation genomes
    int where = 0;
    bool on = false;
    std::uint64_t step = 0;
    std::vector<std::uint8_t> fixed;

    template <class Archive>
    void fields(Archive& ar) {
        ar(core::single(one), core::optional_choice(stop), core::genomes(orders), core::index(where, 2), on);
        ar(core::when(on, core::u32(step)));
        ar(core::flags(fixed));
    }
};

const Bytes tagged_bytes = {
    1, 7,           // one: a list of one value
    1, 1,           // stop: option tag, then the choice
    1, 3, 2, 0, 1,  // orders: one permutation of three
    2,              // where: an index no higher than 2
    1, 5,           // on, then the step it keeps
    2, 1, 0,        // fixed: two bool bytes
};

TEST(FieldArchive, ListChoiceAndConditionTags) {
    Tagged t{.one = 7, .stop = true, .orders = {{2, 0, 1}}, .where = 2, .on = true, .step = 5, .fixed = {1, 0}};
    PayloadWriter out;
    WriteArchive w(out);
    t.fields(w);
    EXPECT_EQ(out.bytes(), tagged_bytes);
    EXPECT_EQ(w.count(), 7u);  // the kept step counts whether it is kept or not

    PayloadReader in(tagged_bytes);
    Tagged back;
    ASSERT_TRUE(read_fields(in, back));
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_EQ(back.one, 7u);
    EXPECT_EQ(back.stop, std::optional<bool>(true));
    EXPECT_EQ(back.orders, t.orders);
    EXPECT_EQ(back.where, 2);
    EXPECT_EQ(back.step, 5u);
    EXPECT_EQ(back.fixed, t.fixed);

    // Without its flag the step is neither written nor read.
    t.on = false;
    PayloadWriter off;
    write_fields(off, t);
    EXPECT_EQ(off.bytes(), (Bytes{1, 7, 1, 1, 1, 3, 2, 0, 1, 2, 0, 2, 1, 0}));
    PayloadReader off_in(off.bytes());
    Tagged unread;
    unread.step = 11;
    ASSERT_TRUE(read_fields(off_in, unread));
    EXPECT_EQ(unread.step, 11u);

    struct Case {
        Bytes bytes;
        PayloadError error;
        const char* why;
    };
    const Case cases[] = {
        {Bytes{0, 1, 1}, PayloadError::RecordRejected, "a list of one value that holds none"},
        {Bytes{2, 7, 8, 1, 1}, PayloadError::RecordRejected, "a list of one value that holds two"},
        {Bytes{2, 7}, PayloadError::EndOfPayload, "every listed value is read before the count is judged"},
        {Bytes{1, 7, 1, 2}, PayloadError::RecordRejected, "a choice other than 0 or 1"},
        {Bytes{1, 7, 2, 1}, PayloadError::InvalidOptionTag, "an option tag other than 0 or 1"},
        {Bytes{1, 7, 0, 1, 3, 2, 2, 1}, PayloadError::RecordRejected, "a genome that is no permutation"},
        {Bytes{1, 7, 0, 0, 3}, PayloadError::RecordRejected, "an index past its last value"},
        {Bytes{1, 7, 0, 0, 0, 1, 0, 1, 2}, PayloadError::InvalidBool, "a flag other than 0 or 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        PayloadReader bad(c.bytes);
        Tagged x;
        EXPECT_EQ(read_fields(bad, x).error(), c.error);
    }
}

// The members of an aggregate: the most initialisers its braces take. Counted apart
// from the field list, so that a member the list forgets is seen.
struct AnyMember {
    template <class T>
    operator T() const;
};

template <class T, std::size_t... I>
constexpr bool takes_initialisers(std::index_sequence<I...>) {
    return requires { T{(void(I), AnyMember{})...}; };
}

template <class T, std::size_t N = 0>
constexpr std::size_t aggregate_count() {
    if constexpr (takes_initialisers<T>(std::make_index_sequence<N + 1>{})) return aggregate_count<T, N + 1>();
    else return N;
}

// The parts a multi-objective state derives from (the core of every one, and the
// generational part of those bred in pairs), which its braces take as one initialiser
// each level.
template <class G, class C, class M>
multi::GenerationCore<G, C, M> core_base(const multi::GenerationCore<G, C, M>&);
template <class G, class C, class M>
multi::Generation<G, C, M> generation_base(const multi::Generation<G, C, M>&);

template <class T>
constexpr std::size_t member_count() {
    if constexpr (requires(const T& t) { core_base(t); }) {
        using Core = decltype(core_base(std::declval<const T&>()));
        if constexpr (std::is_same_v<T, Core>) {
            return aggregate_count<T>();
        } else if constexpr (requires(const T& t) { generation_base(t); }) {
            using Base = decltype(generation_base(std::declval<const T&>()));
            if constexpr (std::is_same_v<T, Base>) return member_count<Core>() + aggregate_count<T>() - 1;
            else return member_count<Base>() + aggregate_count<T>() - 1;
        } else {
            return member_count<Core>() + aggregate_count<T>() - 1;
        }
    } else {
        return aggregate_count<T>();
    }
}

// The golden file of a saved type: its state's field list names each member of the
// state once; writing the list gives the codec's bytes; reading them through the list
// takes exactly them, and writing what was read gives them again; the codec's decoded
// state encodes to the same bytes; a cut anywhere fails at the end of the payload.
// `objectives`: the count the saved-type name gives, for the types that take it.
template <class A>
void check_field_list(const char* golden_name, std::size_t objectives = 0) {
    SCOPED_TRACE(golden_name);
    const auto path = std::filesystem::path(QUORLANE_SOURCE_DIR) / "tests/cpp/checkpoint/golden" /
                      (std::string(golden_name) + ".ckpt");
    Loaded<A> loaded = load<A>(read_all(path), objectives);
    ASSERT_TRUE(loaded) << loaded.error().error.message();
    const A& a = loaded->algorithm;
    using State = std::remove_cvref_t<decltype(a.state())>;
    const Bytes bytes = encoded(a);

    PayloadWriter out;
    WriteArchive w(out);
    State copy = a.state();
    copy.fields(w);
    EXPECT_EQ(w.count(), member_count<State>());
    EXPECT_EQ(out.bytes(), bytes);

    PayloadReader in(bytes);
    in.set_objectives(objectives);
    ReadArchive r(in);
    State read{};
    read.fields(r);
    ASSERT_FALSE(r.error()) << payload_error_text(*r.error());
    EXPECT_EQ(r.count(), w.count());
    EXPECT_EQ(in.remaining(), 0u);
    PayloadWriter again;
    write_fields(again, read);
    EXPECT_EQ(again.bytes(), bytes);

    Decoded<A> back = decoded<A>(bytes, objectives);
    ASSERT_TRUE(back);
    EXPECT_EQ(encoded(*back), bytes);

    constexpr std::size_t cuts = 40;
    for (std::size_t k = 0; k < cuts; ++k) {
        const std::size_t at = bytes.size() * k / cuts;
        const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        PayloadReader short_in(cut);
        short_in.set_objectives(objectives);
        State partial{};
        EXPECT_EQ(read_fields(short_in, partial).error(), PayloadError::EndOfPayload) << "cut at " << at;
    }
}

// One row per saved type with a field list.
TEST(FieldLists, EverySavedTypeRoundTrips) {
    check_field_list<algorithm::es::Es>("es");
    check_field_list<algorithm::pso::Pso>("pso_ring");
    check_field_list<algorithm::cmaes::Cmaes>("cmaes_bipop");
    check_field_list<algorithm::open_es::OpenEs>("open_es_adam");
    check_field_list<algorithm::de::De>("de_shade");
    check_field_list<algorithm::de::De>("de_l_shade");
    check_field_list<algorithm::ga::PermutationGa>("ga_permutation");
    check_field_list<algorithm::ga::RealGa>("ga_real");
    check_field_list<algorithm::ga::IntegerGa>("ga_integer");
    check_field_list<algorithm::ga::BinaryGa>("ga_binary");
    check_field_list<algorithm::ga::AdaptiveRealGa>("ga_adaptive");
    check_field_list<algorithm::ga::TreeGa>("ga_tree");
    check_field_list<algorithm::islands::RealGaIslands>("islands_ga_real");
    check_field_list<algorithm::islands::DeIslands>("islands_de");
    check_field_list<algorithm::islands::TreeGaIslands>("islands_ga_tree");
    check_field_list<algorithm::nelder_mead::NelderMead>("nelder_mead_speculative");
    check_field_list<algorithm::mma::Mma>("gcmma_constrained");
    check_field_list<algorithm::local_search::LocalSearch<Permutation, op::OrderMutation>>("local_search_tabu");
    check_field_list<algorithm::first_order::FirstOrder>("first_order_adamw");
    check_field_list<algorithm::bo::Bo<Real>>("bo_real_constrained");
    check_field_list<algorithm::lbfgsb::Lbfgsb>("lbfgsb_central");
    check_field_list<neat::Neat>("neat");
    check_field_list<multi::RealNsga2>("nsga2_real_3", 3);
    check_field_list<multi::TreeNsga2>("nsga2_tree_2", 2);
    check_field_list<multi::RealSpea2>("spea2_real_3", 3);
    check_field_list<multi::RealSmsEmoa>("sms_emoa_real_3", 3);
    check_field_list<multi::nsga3::RealNsga3>("nsga3_real_3", 3);
    check_field_list<multi::moead::RealMoead>("moead_real_3", 3);
    check_field_list<multi::moead::RealDeMoead>("moead_real_de_3", 3);
}

}  // namespace
}  // namespace quorlane::checkpoint::field_list_test
