/*
 * Adds the --merge and --merge-window options to a CLI11 app and carries out the merge they ask
 * for. RunMerge refuses an output path that is one of the logs, merges through MergeLogFiles, and
 * says on stderr each log it could not read, each SatNOGS export with bad lines and a failed write
 * of the merged log. It then prints the merge table to standard output through a BufferedWriter
 * whose flush is checked.
 */
#include "merge_cli.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "base/path_text.h"
#include "base/buffered_writer.h"
#include "option_checks.h"

namespace norvala {

void AddMergeOptions(CLI::App& app, MergeArgs& args) {
  app.add_option("--merge", args.out,
                               "merge the logs of stations that heard the same passes into one KISS log, each "
                               "transmission once, and print a table of what each log gave")
                    ->type_name("OUT.kss");
  app.add_option("--merge-window", args.windowSeconds,
                 "frames with the same bytes received at most S seconds apart in different logs are one "
                 "transmission (default 60; 0 to 86400)")
      ->type_name("S")
      ->check(DecimalIn(0, 86400));
}

int RunMerge(const MergeArgs& args, const std::vector<std::string>& logs) {
  // This is checked before MergeLogFiles runs, so a log is never overwritten by its own merge;
  // returning 2 marks it as a usage error rather than a failed run.
  if (MergeOutputIsInput(args.out, logs)) {
    std::cerr << "norvala-decode: --merge " << PrintablePath(args.out) << " is one of the logs\n";
    return 2;
  }
  const MergeResult result = MergeLogFiles(logs, args.out, args.windowSeconds);
  int status = 0;
  // The loop reads result.logs[i] for each index of logs, so it relies on the merge result holding
  // one entry per log, in the same order.
  for (std::size_t i = 0; i < logs.size(); ++i) {
    if (!result.logs[i].read.ok()) {
      std::cerr << "norvala-decode: cannot read " << PrintablePath(logs[i]) << ": " << result.logs[i].read.error() << "\n";
      status = 1;
    }
    // The table names them too; the merge of the rest is written.
    if (result.logs[i].badLines.count > 0) {
      std::cerr << "norvala-decode: " << PrintablePath(logs[i]) << ": SatNOGS export, "
                << ExportBadLinesText(result.logs[i].badLines) << "\n";
      status = 1;
    }
  }
  if (!result.written.ok()) {
    std::cerr << "norvala-decode: cannot write " << PrintablePath(args.out) << ": " << result.written.error() << "\n";
    status = 1;
  }

  // The table is printed even when status is already 1, so what the readable logs gave still
  // shows; a failed flush turns a 0 into 1.
  BufferedWriter stdoutWriter(STDOUT_FILENO);
  std::ostream out(&stdoutWriter.Stream());
  WriteMergeTable(result, out);
  if (const Status written = stdoutWriter.Flush(); !written.ok()) {
    std::cerr << "norvala-decode: cannot write standard output: " << written.error() << "\n";
    status = 1;
  }
  return status;
}

}  // namespace norvala
