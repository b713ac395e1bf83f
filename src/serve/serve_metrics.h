// What the service counts, for /metrics in the Prometheus text format
// (version 0.0.4): jobs by how they ended and their format, pages and bytes
// written, the durations of jobs and of requests as histograms, and the
// queue's and the workers' state at the moment of the scrape.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace repex::serve {

class Histogram {
public:
    explicit Histogram(std::vector<double> bounds);
    void Observe(double value);
    // The _bucket, _sum and _count lines of `name` with `labels` ("" or
    // `format="pdf"`).
    void Write(std::string& out, const std::string& name, const std::string& labels) const;

private:
    std::vector<double> bounds_;
    std::vector<unsigned long long> counts_; // per bound, not yet cumulative; +Inf last
    double sum_ = 0;
    unsigned long long count_ = 0;
};

struct GaugeValues {
    unsigned Running = 0, Waiting = 0, Workers = 0, QueueLength = 0;
    unsigned JobsKept = 0; // of the jobs API, results and all
    bool Ready = true;
};

class ServeMetrics {
public:
    // A job ended: state "done", "failed", "cancelled", "timed_out", "too_many_pages".
    void JobEnded(const std::string& format, const std::string& state, int pages,
                  unsigned long long bytes, double seconds);
    // A job turned away before it ran (429 or 503).
    void JobRefused(const std::string& format);
    void Request(const std::string& route, int status, double seconds);

    std::string Text(const GaugeValues& gauges) const;

private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, unsigned long long> jobs_; // (state, format)
    std::map<std::string, unsigned long long> pages_, bytes_;                // by format
    std::map<std::string, Histogram> jobSeconds_;                            // by format
    std::map<std::pair<std::string, int>, unsigned long long> requests_;     // (route, status)
    std::map<std::string, Histogram> requestSeconds_;                        // by route
};

} // namespace repex::serve
