/*
 * Counts how jobs and requests end and renders the counts as Prometheus text. The recording calls
 * and Text share one mutex, so a scrape never sees a job half recorded. Totals live in maps keyed
 * by their label values: a series appears with its first event, and the maps' order keeps the
 * lines in the same order from scrape to scrape. Gauges are not kept here; the caller passes their
 * values to Text.
 */
#include "serve_metrics.h"

#include <cstdio>

namespace repex::serve {

namespace {

// Seconds: from a one-page report on a warm machine to a long batch.
const std::vector<double> kJobBounds = {0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30, 60, 120, 300};
// In seconds and ascending, as the search in Observe needs.
const std::vector<double> kRequestBounds = {0.005, 0.01, 0.025, 0.05, 0.1, 0.25,
                                            0.5,   1,    2.5,   5,    10,  30};

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

void Header(std::string& out, const char* name, const char* type, const char* help) {
    out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

} // namespace

// counts_ is sized from bounds_, not from the parameter, which has been moved from by then; this
// relies on bounds_ being declared before counts_. The extra slot is for +Inf.
Histogram::Histogram(std::vector<double> bounds)
    : bounds_(std::move(bounds)), counts_(bounds_.size() + 1, 0) {}

void Histogram::Observe(double value) {
    // Stops at the first bound not below the value, so a value equal to a bound counts under it,
    // as "le" requires. With kJobBounds, 0.3 goes to slot 3 (0.5), and 400 passes all twelve
    // bounds into slot 12, the +Inf one.
    size_t i = 0;
    while (i < bounds_.size() && value > bounds_[i])
        ++i;
    ++counts_[i];
    sum_ += value;
    ++count_;
}

void Histogram::Write(std::string& out, const std::string& name, const std::string& labels) const {
    const std::string sep = labels.empty() ? "" : ",";
    // Slots hold separate counts, while the format wants each bucket to include the smaller ones:
    // slots 2, 1, 0, 4 are written as 2, 3, 3, 7. The +Inf line equals count_, since Observe adds
    // one to a single slot each time.
    unsigned long long cumulative = 0;
    for (size_t i = 0; i <= bounds_.size(); ++i) {
        cumulative += counts_[i];
        out += name + "_bucket{" + labels + sep + "le=\"" +
               (i < bounds_.size() ? Number(bounds_[i]) : "+Inf") + "\"} " +
               std::to_string(cumulative) + "\n";
    }
    // Unlike the buckets, which have "le" at least, these two lines may have no label at all and
    // then go without braces.
    const std::string braces = labels.empty() ? "" : "{" + labels + "}";
    out += name + "_sum" + braces + " " + Number(sum_) + "\n";
    out += name + "_count" + braces + " " + std::to_string(count_) + "\n";
}

void ServeMetrics::JobEnded(const std::string& format, const std::string& state, int pages,
                            unsigned long long bytes, double seconds) {
    std::lock_guard lock(mutex_);
    ++jobs_[{state, format}];
    // A negative page count adds nothing; converted to unsigned it would wrap to a huge number and
    // ruin the total.
    pages_[format] += static_cast<unsigned long long>(pages > 0 ? pages : 0);
    bytes_[format] += bytes;
    // The bounds are used only when the format is new; an existing histogram keeps its counts and
    // takes one more value.
    jobSeconds_.try_emplace(format, kJobBounds).first->second.Observe(seconds);
}

void ServeMetrics::JobRefused(const std::string& format) {
    std::lock_guard lock(mutex_);
    // Only the job counter moves: a refused job has no pages, bytes or duration, and a zero sample
    // would pull the histogram down.
    ++jobs_[{"refused", format}];
}

void ServeMetrics::Request(const std::string& route, int status, double seconds) {
    std::lock_guard lock(mutex_);
    ++requests_[{route, status}];
    requestSeconds_.try_emplace(route, kRequestBounds).first->second.Observe(seconds);
}

std::string ServeMetrics::Text(const GaugeValues& g) const {
    std::lock_guard lock(mutex_);
    std::string out;
    Header(out, "repex_serve_jobs_total", "counter",
           "Jobs ended, by state (done, failed, cancelled, timed_out, too_many_pages, refused) "
           "and format.");
    for (const auto& [key, n] : jobs_)
        out += "repex_serve_jobs_total{state=\"" + key.first + "\",format=\"" + key.second +
               "\"} " + std::to_string(n) + "\n";
    Header(out, "repex_serve_jobs_active", "gauge", "Jobs now, by state (running, queued).");
    out += "repex_serve_jobs_active{state=\"running\"} " + std::to_string(g.Running) + "\n";
    out += "repex_serve_jobs_active{state=\"queued\"} " + std::to_string(g.Waiting) + "\n";
    Header(out, "repex_serve_queue_length", "gauge", "Jobs waiting for a worker.");
    // The same value as the queued state above, so the two series agree within a scrape.
    out += "repex_serve_queue_length " + std::to_string(g.Waiting) + "\n";
    Header(out, "repex_serve_queue_capacity", "gauge", "Jobs that may wait for a worker.");
    out += "repex_serve_queue_capacity " + std::to_string(g.QueueLength) + "\n";
    Header(out, "repex_serve_workers", "gauge", "Jobs that run at once.");
    out += "repex_serve_workers " + std::to_string(g.Workers) + "\n";
    Header(out, "repex_serve_results_kept", "gauge", "Jobs of /v1/jobs kept with their results.");
    out += "repex_serve_results_kept " + std::to_string(g.JobsKept) + "\n";
    Header(out, "repex_serve_ready", "gauge", "1 while the service takes jobs.");
    out += std::string("repex_serve_ready ") + (g.Ready ? "1" : "0") + "\n";
    Header(out, "repex_serve_pages_total", "counter", "Pages written, by format.");
    for (const auto& [format, n] : pages_)
        out += "repex_serve_pages_total{format=\"" + format + "\"} " + std::to_string(n) + "\n";
    Header(out, "repex_serve_bytes_total", "counter", "Bytes of reports written, by format.");
    for (const auto& [format, n] : bytes_)
        out += "repex_serve_bytes_total{format=\"" + format + "\"} " + std::to_string(n) + "\n";
    Header(out, "repex_serve_job_duration_seconds", "histogram",
           "Time from a job's start to its end, by format.");
    for (const auto& [format, h] : jobSeconds_)
        h.Write(out, "repex_serve_job_duration_seconds", "format=\"" + format + "\"");
    Header(out, "repex_serve_requests_total", "counter", "HTTP requests, by route and status.");
    for (const auto& [key, n] : requests_)
        out += "repex_serve_requests_total{route=\"" + key.first + "\",status=\"" +
               std::to_string(key.second) + "\"} " + std::to_string(n) + "\n";
    Header(out, "repex_serve_request_duration_seconds", "histogram",
           "Time from a request's start to its answer, by route.");
    for (const auto& [route, h] : requestSeconds_)
        h.Write(out, "repex_serve_request_duration_seconds", "route=\"" + route + "\"");
    return out;
}

} // namespace repex::serve
