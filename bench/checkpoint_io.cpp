// Times the checkpoint of a GA state of 10,000 individuals of 100 real genes: the save
// as a run makes it (encoding, the frame and its checksum, the write to a temporary
// file, fsync, the rename and the directory's fsync) and the load as a resume makes it
// (the whole file read, then the frame's checks, the checksum and the decoding).
// Driven by bench/checkpoint_bench.py through the standard streams, so that its rounds
// interleave with the Python side's: it first prints the file's path and size, then
// answers every line "round" with one save and one load, "SAVE LOAD" in seconds.
//
//     bench_checkpoint_io DIRECTORY

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "algorithm/ga.hpp"
#include "checkpoint/ga_codec.hpp"
#include "checkpoint/saved.hpp"

namespace {

using namespace quorlane;
using Clock = std::chrono::steady_clock;
using algorithm::ga::RealGa;

constexpr std::uint64_t population = 10'000, genes = 100;
// A run saves its settings text before the state; one of a plausible length.
constexpr std::string_view settings_text =
    R"({"genome":{"type":"real","bounds":[[-5.0,5.0]]},"algorithm":{"type":"ga","population_size":10000}})";

// A state as a run saves it: after whole generations, every member scored.
RealGa evaluated_state() {
    RealGa::Settings s{
        .population_size = population,
        .seed = 1,
        .select = op::AnySelect(op::Tournament{2}),
        .crossover = op::RealCrossover(op::SimulatedBinaryCrossover{15.0}),
        .mutate = op::RealMutation(
            op::PolynomialMutation(op::MutationAmount::rate(op::RateSampler::create(0.01)), 20.0)),
        .genome = *Real::create(Bound{-5.0, 5.0}, genes),
    };
    RealGa ga = *RealGa::create(std::move(s));
    for (int generation = 0; generation < 2; ++generation) {
        const auto ask = ga.ask();
        std::vector<Fitness> values;
        values.reserve(ask.size());
        for (std::size_t j = 0; j < ask.size(); ++j) {
            double sum = 0;
            for (double x : ask.at(j).genome) sum += x * x;
            values.push_back(Fitness{sum, 0});
        }
        if (!ga.tell(values)) {
            std::fprintf(stderr, "tell refused\n");
            std::exit(1);
        }
    }
    return ga;
}

// The whole file as a resume reads it: a regular file, read straight into the buffer
// the decoder reads, then to its end.
std::string read_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat info {};
    std::string bytes;
    bool failed = ::fstat(fd, &info) != 0;
    if (!failed)
        bytes.resize_and_overwrite(static_cast<std::size_t>(info.st_size), [&](char* data, std::size_t n) {
            std::size_t have = 0;
            while (have < n) {
                const ssize_t got = ::read(fd, data + have, n - have);
                if (got == 0) break;
                if (got < 0) {
                    if (errno == EINTR) continue;
                    failed = true;
                    break;
                }
                have += static_cast<std::size_t>(got);
            }
            return have;
        });
    char buffer[65536];
    while (!failed) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            failed = true;
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (failed) bytes.clear();
    return bytes;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_checkpoint_io DIRECTORY\n");
        return 2;
    }
    const std::string path = std::string(argv[1]) + "/ours.ckpt";
    const RealGa ga = evaluated_state();
    if (!checkpoint::save(path, settings_text, ga)) {
        std::fprintf(stderr, "the first save failed\n");
        return 1;
    }
    std::cout << path << ' ' << read_file(path).size() << std::endl;
    std::string line;
    while (std::getline(std::cin, line) && line == "round") {
        const auto save_start = Clock::now();
        const Status saved = checkpoint::save(path, settings_text, ga);
        const double save = seconds_since(save_start);
        const auto load_start = Clock::now();
        const std::string bytes = read_file(path);
        const auto loaded = checkpoint::load<RealGa>(
            checkpoint::ByteSpan(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        const double load = seconds_since(load_start);
        if (!saved || !loaded || loaded->algorithm.population().size() != population) {
            std::fprintf(stderr, "a round failed\n");
            return 1;
        }
        std::cout << save << ' ' << load << std::endl;
    }
    return 0;
}
