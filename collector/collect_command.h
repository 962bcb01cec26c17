// collector/collect_command.h — `knockblock collect`: the collector as a command.
//
//   knockblock collect [--listen HOST:PORT] [--db URL] [--report-token TOKEN]
// Listens on 127.0.0.1:8787 unless told otherwise (port 0: any free port; the line
// "listening on http://HOST:PORT" says which), stores in sqlite:collector.db unless told
// otherwise, and takes the report token from --report-token or $KNOCKBLOCK_REPORT_TOKEN.
// SIGTERM or SIGINT stops it after the requests in progress. Exit codes: 0 stopped, 1 the
// database or the address could not be used, 2 a wrong argument.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace collector {

// Runs the command with `args` after "collect"; returns the exit code.
int RunCollect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace collector
