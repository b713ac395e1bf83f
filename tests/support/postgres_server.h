// A PostgreSQL server of the test's own: initdb into a temporary folder,
// pg_ctl on a Unix socket there (no TCP port), stopped and removed when the
// object goes. initdb refuses to run as root, so a root test (CI) runs the
// server as the unprivileged user "postgres" that Debian's package makes.
// Nothing is written outside the folder.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/external_tool.h"

namespace repex::test {

class PostgresServer {
public:
    PostgresServer() {
        bin_ = FindBin();
        if (bin_.empty()) {
            problem_ = "PostgreSQL's server programs are not installed (package postgresql)";
            return;
        }
        const bool root = ::geteuid() == 0;
        if (root && RunTool("id -u postgres").Status != 0) {
            problem_ = "running as root, and there is no user \"postgres\" to run the server";
            return;
        }
        std::string pattern = "/tmp/repex-pg-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            problem_ = "cannot make a folder for the server";
            return;
        }
        dir_ = pattern;
        as_ = root ? "runuser -u postgres -- " : "";
        if (root) RunTool("chown postgres " + dir_);
        const std::string data = dir_ + "/data";
        ToolResult init = RunTool(as_ + bin_ + "/initdb -D " + data +
                                  " -A trust -U postgres -E UTF8 --locale=C.UTF-8");
        if (init.Status != 0) {
            problem_ = "initdb failed: " + init.Output;
            return;
        }
        ToolResult start = RunTool(as_ + bin_ + "/pg_ctl -D " + data + " -l " + dir_ +
                                   "/server.log -w -t 60 -o \"-k " + dir_ +
                                   " -c listen_addresses='' -c fsync=off\" start");
        if (start.Status != 0) {
            problem_ = "the server did not start: " + start.Output;
            return;
        }
        running_ = true;
    }
    ~PostgresServer() {
        if (running_) RunTool(as_ + bin_ + "/pg_ctl -D " + dir_ + "/data -m immediate -w stop");
        if (!dir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
        }
    }
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    bool Running() const { return running_; }
    const std::string& Problem() const { return problem_; }
    const std::string& Folder() const { return dir_; }
    // A libpq connection to the database "postgres" as the user "postgres".
    std::string Connection() const {
        return "postgresql:///postgres?host=" + dir_ + "&user=postgres";
    }
    // Runs SQL through psql, stopping at the first error.
    ToolResult Psql(const std::string& sql) const {
        const std::string file = dir_ + "/script.sql";
        std::ofstream(file) << sql;
        return RunTool("psql -X -q -v ON_ERROR_STOP=1 -h " + dir_ + " -U postgres -d postgres -f " +
                       file);
    }

private:
    static std::string FindBin() {
        std::error_code ec;
        if (!std::filesystem::is_directory("/usr/lib/postgresql", ec)) return {};
        std::string best;
        for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
            if (std::filesystem::exists(e.path() / "bin/initdb") && e.path().string() > best)
                best = e.path().string();
        return best.empty() ? best : best + "/bin";
    }

    std::string bin_, dir_, as_, problem_;
    bool running_ = false;
};

} // namespace repex::test
