// PostgreSQL data sources through libpq: "postgresql://host/db" or
// "postgres:service=name" (libpq's connection forms). The password comes
// from where libpq looks for it (~/.pgpass, the service file, PGPASSWORD)
// or from the file a data source names; the query runs in a read-only
// transaction with its :NAME parameters sent apart from the SQL ($1, $2 ...),
// prepared once and run for each set of values, its rows read one at a time
// (libpq's single-row mode) into typed columns.
#include <libpq-fe.h>

#include <cstdlib>
#include <cstring>

#include "engine/data/field_value_parser.h"
#include "engine/data/sql_cursor.h"
#include "platform/ascii.h"
#include "platform/errors.h"
#include "platform/quoted_excerpt.h"

namespace repex {

namespace {

// libpq wants PQfinish even for a connection that failed, so the handle is owned from the moment
// it is returned, and a throw in the cursor's constructor still closes it.
struct ConnectionCloser {
    void operator()(PGconn* c) const { PQfinish(c); }
};
// Texts from PQgetvalue and PQresultErrorField point into the result and end with it, so they must
// be copied or used up before the owner is reset.
struct ResultClearer {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Connection = std::unique_ptr<PGconn, ConnectionCloser>;
using Result = std::unique_ptr<PGresult, ResultClearer>;

// The type OIDs of pg_type (src/include/catalog/pg_type.dat), which are
// fixed across PostgreSQL versions.
enum : Oid {
    kBool = 16,
    kBytea = 17,
    kChar = 18,
    kName = 19,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kText = 25,
    kOid = 26,
    kJson = 114,
    kXml = 142,
    kCidr = 650,
    kFloat4 = 700,
    kFloat8 = 701,
    kMacaddr = 829,
    kInet = 869,
    kBpchar = 1042,
    kVarchar = 1043,
    kDate = 1082,
    kTime = 1083,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kInterval = 1186,
    kTimeTz = 1266,
    kNumeric = 1700,
    kUuid = 2950,
    kJsonb = 3802
};

// libpq ends its messages with a newline, which would break up the error text they are put into. A
// null message, as for an error field that is not set, becomes an empty string.
std::string Trimmed(const char* message) {
    std::string s = message ? message : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

// The field of a result column; false for a type repex cannot print.
bool FieldOf(const PGresult* r, int column, FieldDef& f) {
    // The name is set before the type is looked at, so the caller can name the column when this
    // returns false.
    f.Name = PQfname(r, column);
    // The type modifier is -1 when the column declares no length or precision; otherwise it is
    // offset by 4, hence the tests for at least 4 below.
    const int mod = PQfmod(r, column);
    switch (PQftype(r, column)) {
    case kBool:
        f.Type = FieldType::Boolean;
        return true;
    case kInt2:
        f.Type = FieldType::Int16;
        return true;
    case kInt4:
        f.Type = FieldType::Int32;
        return true;
    case kInt8:
    // An oid is an unsigned 32-bit number, so its upper half would not fit Int32.
    case kOid:
        f.Type = FieldType::Int64;
        return true;
    case kFloat4:
        f.Type = FieldType::Single;
        return true;
    case kFloat8:
        f.Type = FieldType::Double;
        return true;
    case kNumeric:
        f.Type = FieldType::Bcd;
        // The modifier holds the precision in its high 16 bits and the scale in the low ones, plus
        // 4. For numeric(10,2) it is 655366; less 4 that is 655362, whose low 16 bits give 2
        // decimals.
        if (mod >= 4) f.Decimals = (mod - 4) & 0xFFFF;
        return true;
    case kBpchar:
        f.Type = FieldType::FixedChar;
        // For char(10) the modifier is 14, which gives a width of 10.
        if (mod >= 4) f.Width = mod - 4;
        return true;
    case kVarchar:
        f.Type = FieldType::String;
        if (mod >= 4) f.Width = mod - 4;
        return true;
    case kText:
    case kName:
    case kChar:
    case kUuid:
    case kJson:
    case kJsonb:
    case kXml:
    case kInet:
    case kCidr:
    case kMacaddr:
    case kInterval:
        f.Type = FieldType::String;
        return true;
    case kDate:
        f.Type = FieldType::Date;
        return true;
    case kTime:
    case kTimeTz:
        f.Type = FieldType::Time;
        return true;
    case kTimestamp:
    case kTimestampTz:
        f.Type = FieldType::DateTime;
        return true;
    case kBytea:
        f.Type = FieldType::Blob;
        return true;
    default:
        return false;
    }
}

// A date, time or timestamp as PostgreSQL writes it (ISO style) in the form
// the value reader takes: milliseconds of three digits, and no zone (a
// timestamp with time zone is the session's local time, PGTZ or the
// server's TimeZone).
std::string TemporalText(std::string_view s) {
    // For example "2024-03-05 14:07:09.5+02" loses "+02", and its fraction "5" is filled up to
    // "500", giving "2024-03-05 14:07:09.500". Longer fractions are cut, not rounded: ".123987"
    // becomes ".123". A text without a colon, such as a plain date, is returned as it is.
    std::string out(s);
    const size_t colon = out.find(':');
    if (colon == std::string::npos) return out;
    // The search starts at the first colon, because the hyphens of the date would otherwise be
    // taken for the sign of a zone.
    const size_t zone = out.find_first_of("+-Z", colon);
    if (zone != std::string::npos) out.resize(zone);
    const size_t dot = out.find('.', colon);
    if (dot != std::string::npos) {
        std::string digits = out.substr(dot + 1, 3);
        digits.resize(3, '0');
        out = out.substr(0, dot + 1) + digits;
    }
    return out;
}

// Turns the server's hex text into raw bytes, two digits to a byte: "\x4869" gives 4 << 4 | 8 =
// 0x48 and 6 << 4 | 9 = 0x69, the bytes "Hi". A bare "\x" is an empty value. Other forms raise
// ValueError, which Next reports with row and column.
std::string ByteaBytes(std::string_view s) {
    if (s.substr(0, 2) != "\\x") throw ValueError("the bytea value is not in the hex form");
    std::string out;
    out.reserve((s.size() - 2) / 2);
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        throw ValueError("the bytea value is not in the hex form");
    };
    for (size_t i = 2; i + 1 < s.size(); i += 2)
        out.push_back(static_cast<char>(nibble(s[i]) << 4 | nibble(s[i + 1])));
    return out;
}

void AppendValue(const PGresult* r, int column, Oid type, const FieldDef& def, DataColumn& out) {
    // NULL has to be tested first, since PQgetvalue gives an empty string for it, the same as for
    // an empty text. The row is 0 throughout because in single-row mode each result holds just
    // one.
    if (PQgetisnull(r, 0, column)) {
        out.AppendNull();
        return;
    }
    const std::string_view text(PQgetvalue(r, 0, column),
                                static_cast<size_t>(PQgetlength(r, 0, column)));
    // Booleans and bytea are recognised by their OID, as their text form ("t" or "f", hex digits)
    // is PostgreSQL's own. Dates and times go by the field type, which covers several OIDs at
    // once.
    if (type == kBool) {
        out.AppendBoolean(text == "t");
    } else if (type == kBytea) {
        out.Append(ByteaBytes(text));
    } else if (IsTemporal(def.Type)) {
        AppendFieldValue(def, TemporalText(text), out);
    } else {
        AppendFieldValue(def, text, out);
    }
}

// The constructor connects, opens the transaction and prepares the query; Run may then be called
// repeatedly, each time followed by Next until it returns false. pending_ is always one result
// ahead: it holds the row the following Next will deliver. Nothing here commits, so the
// transaction lasts until the connection closes.
class PostgresCursor : public SqlCursor {
public:
    explicit PostgresCursor(const SqlQuery& query) : query_(query) {
        // Set before Connect, whose errors already carry this name.
        source_ = SqlSourceName(query);
        Connect();
        // This must come before the prepare: a simple query sent with PQexec drops the unnamed
        // statement, which every Run depends on.
        Execute("BEGIN TRANSACTION READ ONLY");
        numbered_ = NumberParameters(query_.Text);
        const NumberedQuery& numbered = numbered_;
        names_ = numbered.Names;
        // Prepared once: a syntax error is found before a row is read, and
        // a detail query run for each master record is parsed once.
        Result r(PQprepare(conn_.get(), "", numbered.Text.c_str(), static_cast<int>(names_.size()),
                           nullptr));
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
            throw InputError(source_, QueryError(r.get()));
    }

    void Run(const std::vector<SqlValue>& values) override {
        // libpq accepts no new command until the results of the last one are read to the end, and
        // the caller may have stopped halfway through the rows.
        Drain();
        std::vector<const char*> texts;
        // An absent value becomes a null pointer, which libpq sends as SQL NULL. The pointers lead
        // into the caller's values, which outlast the send.
        for (const SqlValue& v : values)
            texts.push_back(v ? v->c_str() : nullptr);
        if (!PQsendQueryPrepared(conn_.get(), "", static_cast<int>(texts.size()), texts.data(),
                                 nullptr, nullptr, /*resultFormat=*/0))
            throw InputError(source_, "the query could not be sent: " +
                                          Trimmed(PQerrorMessage(conn_.get())));
        // This has effect only between the send and the first PQgetResult; any later and libpq
        // would gather the whole result in memory.
        PQsetSingleRowMode(conn_.get());
        running_ = true;
        row_ = 0;
        // Reading the first result here makes a failing query throw from Run rather than from
        // Next. It also gives the columns, even for a query without rows, whose closing TUPLES_OK
        // describes them too.
        Fetch();
        if (!pending_) throw InputError(source_, "the query gave no result");
        // The fields are made on the first run and kept for the later ones, which execute the same
        // prepared statement.
        if (fields_.empty()) MakeFields(pending_.get());
    }

    bool Next(DataSet& into) override {
        // The closing TUPLES_OK stays in pending_, so further calls keep returning false until the
        // next Run.
        if (!pending_ || PQresultStatus(pending_.get()) != PGRES_SINGLE_TUPLE) return false;
        ++row_;
        const PGresult* r = pending_.get();
        for (int c = 0; c < static_cast<int>(fields_.size()); ++c) {
            try {
                AppendValue(r, c, types_[c], fields_[c], into.ColumnToFill(c));
            } catch (const ValueError& e) {
                // This frees the result r points to; the message below uses only the cursor's own
                // members and the exception.
                Drain();
                throw InputError(source_, "row " + std::to_string(row_) + ", column " +
                                              QuotedExcerpt(fields_[c].Name) + ": " + e.what());
            }
        }
        into.EndRow();
        // Reading ahead means that a server error on the following row is thrown from this call,
        // after the current row has been added.
        Fetch();
        return true;
    }

private:
    void Connect() {
        std::string conninfo = query_.Connection;
        if (StartsWithIgnoringCase(conninfo, "postgres:") &&
            !StartsWithIgnoringCase(conninfo, "postgres://"))
            conninfo.erase(0, std::strlen("postgres:"));
        // With expand_dbname set, dbname may hold a whole connection string. Later keywords win
        // over earlier ones, so the encoding and date style after it cannot be changed by that
        // string; TemporalText relies on the ISO style.
        std::vector<const char*> keys = {"dbname", "application_name", "client_encoding",
                                         "options"};
        std::vector<const char*> values = {conninfo.c_str(), "repex", "UTF8",
                                           "-c DateStyle=ISO -c IntervalStyle=postgres"};
        if (!query_.PasswordFile.empty()) {
            keys.push_back("passfile");
            values.push_back(query_.PasswordFile.c_str());
        }
        // libpq finds the end of both arrays by the null entry, so the optional passfile has to be
        // added before it.
        keys.push_back(nullptr);
        values.push_back(nullptr);
        conn_.reset(PQconnectdbParams(keys.data(), values.data(), /*expand_dbname=*/1));
        if (!conn_) throw InputError(source_, "the database cannot be reached (out of memory)");
        if (PQstatus(conn_.get()) != CONNECTION_OK) {
            const char* db = PQdb(conn_.get());
            const char* host = PQhost(conn_.get());
            throw InputError(source_,
                             "the database " + QuotedExcerpt(db ? db : "") + " on " +
                                 QuotedExcerpt(host && *host ? host : "the local socket") +
                                 " cannot be reached: " + Trimmed(PQerrorMessage(conn_.get())));
        }
    }

    void Execute(const char* sql) {
        Result r(PQexec(conn_.get(), sql));
        // A null result counts as PGRES_FATAL_ERROR in libpq, so running out of memory or a lost
        // connection ends up here as well.
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
            throw InputError(source_, std::string("the database refused ") + sql + ": " +
                                          Trimmed(PQerrorMessage(conn_.get())));
    }

    // The run's next result into pending_: a row, the closing TUPLES_OK, or
    // null at the end. An error (the query refused, a write in the read-only
    // transaction) is thrown once the run's results are drained.
    void Fetch() {
        pending_.reset(running_ ? PQgetResult(conn_.get()) : nullptr);
        if (!pending_) {
            running_ = false;
            return;
        }
        const ExecStatusType status = PQresultStatus(pending_.get());
        if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) return;
        // The message is built before Drain, which frees the result it is read from. Any other
        // status, such as the COMMAND_OK of a statement that returns no rows, is reported as not
        // being a SELECT.
        std::string failure = status == PGRES_FATAL_ERROR || status == PGRES_NONFATAL_ERROR ||
                                      status == PGRES_BAD_RESPONSE
                                  ? QueryError(pending_.get())
                                  : "the query is not a SELECT (a data source only reads)";
        Drain();
        throw InputError(source_, failure);
    }

    void Drain() {
        pending_.reset();
        // PQgetResult returns null once the command is finished, and only then is the connection
        // free for the next one. Without a run in progress the loop does nothing.
        while (running_) {
            Result r(PQgetResult(conn_.get()));
            running_ = r != nullptr;
        }
    }

    std::string QueryError(const PGresult* r) const {
        std::string what = "the query: " + Trimmed(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY));
        // The server counts in the text it was sent ($1 in place of :NAME).
        if (const char* at = PQresultErrorField(r, PG_DIAG_STATEMENT_POSITION))
            what += " (at character " +
                    std::to_string(numbered_.OriginalPosition(query_.Text, std::atoi(at))) + ")";
        return what;
    }

    // Works out the fields in a local list and stores them only when every column has passed, so
    // fields_ stays empty after a failure. r is the pending result, which Drain frees, so it must
    // not be used after that call.
    void MakeFields(const PGresult* r) {
        std::vector<FieldDef> fields(PQnfields(r));
        types_.resize(fields.size());
        for (int c = 0; c < static_cast<int>(fields.size()); ++c) {
            types_[c] = PQftype(r, c);
            if (!FieldOf(r, c, fields[c])) {
                Drain();
                throw InputError(source_, "the column " + QuotedExcerpt(fields[c].Name) +
                                              " has a type repex cannot print (type oid " +
                                              std::to_string(types_[c]) +
                                              "); cast it in the query, as " + fields[c].Name +
                                              "::text");
            }
            // Names are compared ignoring case with all columns before this one, so "Id" and "ID"
            // clash.
            for (int d = 0; d < c; ++d)
                if (EqualsIgnoringCase(fields[d].Name, fields[c].Name)) {
                    Drain();
                    throw InputError(source_, "the query gives two columns named " +
                                                  QuotedExcerpt(fields[c].Name) +
                                                  " (name them apart with AS)");
                }
        }
        fields_ = std::move(fields);
    }

    SqlQuery query_;
    NumberedQuery numbered_;
    Connection conn_;
    std::vector<Oid> types_;
    Result pending_;
    bool running_ = false;
    int64_t row_ = 0;
};

} // namespace

// The cursor comes back connected and with its query prepared, or InputError is thrown; no rows
// are asked for until Run.
std::unique_ptr<SqlCursor> OpenPostgresCursor(const SqlQuery& query) {
    return std::make_unique<PostgresCursor>(query);
}

} // namespace repex
