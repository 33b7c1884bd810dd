// The options of a command line (--exit-code, --junit, --jobs, --shard, --timeout, --define,
// --help, --version; their values are a RUNOPTIONS, RunOptions.h) and the one table that both recognises
// them and prints their help.
//
// Options are GNU style and may stand anywhere among the arguments: "--name=value" or
// "--name value" for an option that takes a value, "-j N" and "-jN" for the jobs. They are taken
// out of the argument list before the "-Dravix" triples are read, so a command line without
// options reaches the triples exactly as it was given. A lone "--" ends the options: it is
// removed and every later argument is left alone, so a file whose name starts with "--" can
// still be named. The program path (argument 0) is never an option.
//
// Plain functions; no shared state.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "dravix/run/RunOptions.h"

namespace DRAVIX {

// Takes every recognised option out of aArguments (from index 1 on) into aOptions. Returns false
// and sets aError (one line without a line feed, e.g. "unknown option '--foo'") when an argument
// starting with "--" names no option, an option lacks its value, or a value is not valid; the
// arguments are then left in an unspecified state.
bool ParseOptions(std::vector<std::string>& aArguments, RUNOPTIONS& aOptions, std::string& aError);

// When no --shard was given and the environment names TEST_TOTAL_SHARDS and TEST_SHARD_INDEX
// (the convention of Bazel and other test drivers), takes the shard from them. aGetEnvironment
// is getenv or a stand-in. Returns false with aError set when their values are not a valid
// shard.
bool ApplyShardEnvironment(RUNOPTIONS& aOptions, std::string& aError, const char* (*aGetEnvironment)(const char*));

// The usage text with every option, as --help prints it; aProgram is the program path.
void PrintHelp(FILE* aStream, const std::string& aProgram);

// "<name of aProgram without folders> (Dravix) <version>" and a line feed.
void PrintVersion(FILE* aStream, const std::string& aProgram);

}  // namespace DRAVIX
