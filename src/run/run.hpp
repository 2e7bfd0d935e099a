#pragma once
// Folder run/ (layer 7, the core of `run`): a configuration record and a request
// in, the genome built with its checks, the algorithm's settings read from its
// record with the defaults of omitted keys, the algorithm built and driven by the
// engine, and a result record (or the first refusal, or the error that ended the
// run) out. It also holds the engine and driver of every single-objective algorithm,
// compiled once per genome kind behind run::AnyAlgorithm (run/drive.cpp), and the
// explicit instantiations of the multi-objective engines (run/instances/). It may use
// every core layer below it; never CPython: the host
// supplies the fitness source, the observer and the abort flag through Hooks.
//
// Refusals come in a fixed order: the genome, then the algorithm's record (initial
// genomes, selection, crossover, mutation, objectives, then the algorithm's own
// checks), then what the driver does not do yet (resume), the stop condition, and
// the optional hooks.

#include "config/run.hpp"
#include "run/hooks.hpp"
#include "run/record.hpp"
#include "run/request.hpp"

namespace quorlane::run {

Finished execute(const config::Run& run, const Request& request, Hooks& hooks);

}  // namespace quorlane::run
