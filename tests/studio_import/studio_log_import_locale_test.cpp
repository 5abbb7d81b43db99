/*
 * Runs importStudioLogs on files written to a temporary directory and compares what comes back.
 * One fixture log is rewritten as CRLF, Latin-1, gzip and ZIP and cut into pieces of several
 * sizes; the result has to stay the same except for the archive count. Other tests build short
 * logs and set options such as the line limit, the compressed-size cap, the stop token or the id
 * source to force a drop or an error. Whole results compare equal only when event ids are
 * reproducible, which is why countedOptions supplies them. A TempDir has to outlive the imports
 * that read from it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <stop_token>

#include "studio_import/omni_log_import_error.hpp"
#include "studio_import/studio_log_import.hpp"
#include "studio_log_fixture.hpp"
#include "support/archive_builder.hpp"
#include "support/local_settings.hpp"

namespace tintwell {
namespace {

namespace fs = std::filesystem;

// Owns a fresh directory and deletes it with everything in it at the end of the scope, so paths
// returned by write are valid only while the object lives.
class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
    // string, and afterwards it holds the real path.
    std::string pattern = (fs::temp_directory_path() / "studio-import-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~TempDir() {
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  fs::path write(const std::string& name, std::string_view bytes) const {
    const fs::path file = path_ / name;
    // The unnamed stream is closed at the end of this statement, so the bytes are flushed before
    // the path is handed out. Binary mode keeps line endings and NUL bytes exactly as given.
    std::ofstream(file, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }
  fs::path write(const std::string& name, const test_support::Bytes& bytes) const {
    return write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Options for comparisons with the expected result. Event ids come from newID, and with ids that
// differ from run to run two imports of the same text would not be equal.
StudioLogImportOptions countedOptions() {
  StudioLogImportOptions options;
  options.newID = reference::countingIDs();
  return options;
}

// Turns the two-byte UTF-8 characters that start with 0xC3 (U+00C0 to U+00FF) into single Latin-1
// bytes. Other bytes are copied as they are, so characters with another lead byte stay in UTF-8
// form.
std::string toLatin1(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c == 0xC3 && i + 1 < utf8.size()) {
      // The low six bits of the second byte are joined to 0xC0, and ++i consumes that byte. For é,
      // 0xC3 0xA9 gives 0xC0 | 0x29 = 0xE9.
      out += static_cast<char>(0xC0 | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Puts a carriage return before each line feed. Text that already has CRLF endings would get a
// second carriage return, so it expects plain line feeds.
std::string withCRLF(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The static is filled on the first call and shared by the tests after that, so the file is read
// once in a run.
const std::string& fixtureText() {
  static const std::string text = fixture::read("main_all_kinds.log");
  return text;
}

TEST(StudioLogImport, TheFixtureGivesTheHandCheckedResult) {
  // Stops here if the fixture came back empty, as the comparisons below would then only print a
  // long list of missing records.
  ASSERT_FALSE(fixtureText().empty());
  const TempDir dir;
  const OmniLogImportResult result =
      importStudioLogs({dir.write("main.log", fixtureText())}, countedOptions());
  const OmniLogImportResult expected = fixture::expectedImport();
  // Field by field first, so that a difference is easy to see.
  EXPECT_EQ(result.jobs, expected.jobs);
  EXPECT_EQ(result.cartridgeChanges, expected.cartridgeChanges);
  EXPECT_EQ(result.alarms, expected.alarms);
  EXPECT_EQ(result.maintenance, expected.maintenance);
  EXPECT_EQ(result.maintenanceCounterSamples, expected.maintenanceCounterSamples);
  EXPECT_EQ(result.activityEvents, expected.activityEvents);
  // The whole comparison also covers what the single checks leave out, such as the counts of files
  // and archives.
  EXPECT_EQ(result, expected);
  EXPECT_EQ(result.jobsWithInkCount(), 4);
}

TEST(StudioLogImport, TheSameTextInOtherFormsGivesTheSameResult) {
  const TempDir dir;
  const std::string& text = fixtureText();
  OmniLogImportResult expected = fixture::expectedImport();

  // Imports one file and expects the fixture's result with only archivesRead changed, since the
  // form of a file must not affect its records. The default argument is evaluated anew on each
  // call that leaves it out, so such a check gets its own options and id source.
  const auto check = [&](const std::string& what, const fs::path& file, std::int64_t archives,
                         const StudioLogImportOptions& options = countedOptions()) {
    OmniLogImportResult wanted = expected;
    wanted.archivesRead = archives;
    const OmniLogImportResult got = importStudioLogs({file}, options);
    EXPECT_EQ(got.jobs, wanted.jobs) << what;
    EXPECT_EQ(got.cartridgeChanges, wanted.cartridgeChanges) << what;
    EXPECT_EQ(got.alarms, wanted.alarms) << what;
    EXPECT_EQ(got.maintenanceCounterSamples, wanted.maintenanceCounterSamples) << what;
    EXPECT_EQ(got.activityEvents, wanted.activityEvents) << what;
    EXPECT_EQ(got, wanted) << what;
  };
  check("CRLF", dir.write("crlf.log", withCRLF(text)), 0);
  check("Latin-1", dir.write("latin1.log", toLatin1(text)), 0);
  // A tail of 4096 NUL bytes must add no record and must not spoil the last line.
  check("NUL tail", dir.write("nul.log", text + std::string(4096, '\0')), 0);
  // Plain files are read in pieces: small ones cut lines and characters apart, and find that
  // the text is Latin-1 only after parts of it were parsed.
  const fs::path plain = dir.write("plain.log", text);
  // Drops the last byte, so the final line ends with the file and has to be handled without a line
  // feed to close it.
  const fs::path cut = dir.write("cut.log", text.substr(0, text.size() - 1));
  // With a piece of 1 byte, every CRLF pair and every multi-byte character is split between two
  // reads.
  for (const std::size_t piece : {1, 7, 100, 4096}) {
    // Builds new options for each check, so the ids are counted from the beginning for each file.
    const auto pieced = [&] {
      StudioLogImportOptions options = countedOptions();
      options.plainPieceSize = piece;
      return options;
    };
    const std::string size = " in pieces of " + std::to_string(piece);
    check("plain" + size, plain, 0, pieced());
    // The CRLF and Latin-1 files were written by the checks above, so those have to run before
    // this loop.
    check("CRLF" + size, dir.path() / "crlf.log", 0, pieced());
    check("Latin-1" + size, dir.path() / "latin1.log", 0, pieced());
    check("no final line feed" + size, cut, 0, pieced());
  }

  const test_support::Bytes gz = test_support::gzipMember(text, {.name = "main.log"});
  // Writes the gzip file that the loop below reads again; an archive counts as one in
  // archivesRead.
  check("gzip", dir.write("main.log.gz", gz), 1);
  // Small pieces cut lines and characters apart between the decoder and the parser.
  for (const std::size_t piece : {1, 7, 100, 4096}) {
    StudioLogImportOptions options = countedOptions();
    options.gzipPieceSize = piece;
    check("gzip in pieces of " + std::to_string(piece), dir.path() / "main.log.gz", 1, options);
  }
  // Splits the text at byte 3000, wherever in a line that falls. The two members have to decode to
  // one continuous text and still count as one archive.
  test_support::Bytes twoMembers = test_support::gzipMember(text.substr(0, 3000));
  test_support::append(twoMembers, test_support::gzipMember(text.substr(3000)));
  check("gzip of two members", dir.write("two.log.gz", twoMembers), 1);
  check("gzip of Latin-1", dir.write("latin1.log.gz", test_support::gzipMember(toLatin1(text))), 1);

  // The first entry is a macOS resource-fork file whose name also ends in main.log. It has to be
  // skipped, otherwise it would count as a second log.
  const auto zip = test_support::buildZip({{.name = "__MACOSX/logs/._main.log", .content = "junk"},
                                           {.name = "logs/main.log", .content = text}});
  check("ZIP", dir.write("logs.zip", zip.bytes), 1);
}

TEST(StudioLogImport, CountsAndErrors) {
  const TempDir dir;
  // No files at all is not an error but gives a default result.
  EXPECT_EQ(importStudioLogs({}), OmniLogImportResult());

  // The archive has three entries that count as logs: a plain match, one in capitals and one whose
  // name only ends in main.log. notes.txt is passed over, and the ZIP counts as one archive
  // however many logs it has.
  const std::string line = "[2024-05-01 10:00:00.000] waste: {exist: true}\n";
  const auto zip = test_support::buildZip({{.name = "a/main.log", .content = line},
                                           {.name = "b/MAIN.LOG", .content = line},
                                           {.name = "c/old_main.log", .content = line},
                                           {.name = "notes.txt", .content = "x"}});
  const OmniLogImportResult three = importStudioLogs({dir.write("three.zip", zip.bytes)});
  EXPECT_EQ(three.archivesRead, 1);
  EXPECT_EQ(three.logFilesRead, 3);

  const OmniLogImportResult gz =
      importStudioLogs({dir.write("one.gz", test_support::gzipMember(line))});
  EXPECT_EQ(gz.archivesRead, 1);
  EXPECT_EQ(gz.logFilesRead, 1);

  // Starts like gzip but does not inflate: a log file, read as text.
  test_support::Bytes fake = {0x1F, 0x8B};
  test_support::append(fake, std::string(40, 'x'));
  const OmniLogImportResult plain = importStudioLogs({dir.write("fake.gz", fake)});
  EXPECT_EQ(plain.archivesRead, 0);
  EXPECT_EQ(plain.logFilesRead, 1);

  // The first error ends the import and drops what came before it.
  const fs::path good = dir.write("main.log", fixtureText());
  // The good file comes first, so its records already exist when the second file fails. The call
  // has to throw rather than return them.
  try {
    importStudioLogs({good, dir.path() / "gone.log"});
    ADD_FAILURE() << "a missing file read";
  } catch (const LogFileReadError& error) {
    EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    EXPECT_EQ(error.file(), dir.path() / "gone.log");
  }
  // A directory in a log's place is reported by the same error type as a missing file.
  EXPECT_THROW(importStudioLogs({good, dir.path()}), LogFileReadError);
  const auto empty = test_support::buildZip({{.name = "readme.txt", .content = "x"}});
  try {
    importStudioLogs({good, dir.write("none.zip", empty.bytes)});
    ADD_FAILURE() << "an archive without main.log imported";
  } catch (const OmniLogImportError& error) {
    EXPECT_EQ(error, OmniLogImportError::noMainLog());
  }
  // A gzip member ends in an 8-byte trailer, so cutting 10 bytes removes the second member's
  // trailer and the last 2 bytes of its data. The first member still inflates, so unlike the fake
  // above this file is not taken for text but fails.
  test_support::Bytes damaged = test_support::gzipMember(fixtureText());
  test_support::append(damaged, test_support::gzipMember("more"));
  damaged.resize(damaged.size() - 10);
  EXPECT_THROW(importStudioLogs({good, dir.write("damaged.gz", damaged)}), OmniLogImportError);
}

// One log line with a finished job. The id and name are pasted in without escaping, so neither may
// contain a quote or a line feed.
std::string jobLine(const std::string& id, const std::string& name = "") {
  return "[2024-05-01 09:00:00.000] syncToCommonTasks [{id: '" + id + "', name: '" + name +
         "', status: 'FINISHED', finishTime: 1714550000000}]\n";
}

// The ids are sorted so that comparisons do not depend on the order of jobs in the result.
// Duplicates are kept and would show up as a difference.
std::vector<std::string> jobIDs(const OmniLogImportResult& result) {
  std::vector<std::string> ids;
  for (const CompletedJobRecord& job : result.jobs) ids.push_back(job.taskID);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// A line past the limit is dropped in every form of file and at every cut, and the lines
// around it are read as ever.
TEST(StudioLogImport, ALineTooLongIsDropped) {
  // The text has two short jobs of 113 bytes, a line of over 1100 bytes between them and an
  // unfinished 900-byte line at the end. With a limit of 500 only "a" and "b" remain. In the
  // Latin-1 file the byte 0xE9 comes last, so the text turns out not to be UTF-8 only after the
  // other lines.
  const TempDir dir;
  const std::string longLine = jobLine("long", std::string(1000, 'n'));
  const std::string text = jobLine("a") + longLine + jobLine("b") + longLine.substr(0, 900);
  const std::vector<std::string> kept = {"a", "b"};
  const std::vector<std::pair<std::string, fs::path>> files = {
      {"plain", dir.write("main.log", text)},
      {"gzip", dir.write("main.log.gz", test_support::gzipMember(text))},
      {"ZIP", dir.write("logs.zip",
                        test_support::buildZip({{.name = "main.log", .content = text}}).bytes)},
      {"Latin-1", dir.write("latin1.log", text + "\xE9\n")},
  };
  for (const auto& [what, file] : files) {
    // Pieces of 7 and 100 bytes are smaller than the limit, so a long line is noticed only by
    // adding up across pieces; 4096 takes the whole text of about 2240 bytes at once.
    for (const std::size_t piece : {7, 100, 4096}) {
      StudioLogImportOptions options;
      options.maxLineBytes = 500;
      options.plainPieceSize = piece;
      options.gzipPieceSize = piece;
      EXPECT_EQ(jobIDs(importStudioLogs({file}, options)), kept)
          << what << " in pieces of " << piece;
    }
    // Within the limit the long line is a job like any other.
    EXPECT_EQ(jobIDs(importStudioLogs({file})).size(), 3u) << what;
  }
}

// A file that begins like an archive is never read past the compressed-size cap: it fails as
// damaged, whether or not it would unpack.
TEST(StudioLogImport, AnArchivePastTheCompressedCapIsRefused) {
  const TempDir dir;
  const std::string text = jobLine("a");
  test_support::Bytes fake = {0x1F, 0x8B};
  test_support::append(fake, std::string(40, 'x'));
  const std::vector<std::pair<std::string, fs::path>> files = {
      {"gzip", dir.write("main.log.gz", test_support::gzipMember(text))},
      {"ZIP", dir.write("logs.zip",
                        test_support::buildZip({{.name = "main.log", .content = text}}).bytes)},
      {"gzip magic before text", dir.write("fake.gz", fake)},
  };
  for (const auto& [what, file] : files) {
    // The cap is inclusive: a file of exactly that size is read, and one byte less refuses it. The
    // fake has 2 + 40 = 42 bytes, so it is read as text at a cap of 42 and fails at 41.
    const std::uint64_t size = fs::file_size(file);
    StudioLogImportOptions options;
    options.compressedSizeCap = size;
    EXPECT_EQ(importStudioLogs({file}, options).logFilesRead, 1) << what;
    options.compressedSizeCap = size - 1;
    try {
      importStudioLogs({file}, options);
      ADD_FAILURE() << what << " read past the cap";
    } catch (const OmniLogImportError& error) {
      // Even the fake fails as a corrupt archive here, because its first two bytes put it under
      // the cap and it no longer gets the chance to be read as text.
      EXPECT_EQ(error, OmniLogImportError::corruptArchive()) << what;
    }
  }
}

// A FIFO put where a log was found fails that file at once instead of waiting for a writer.
TEST(StudioLogImport, AFifoInALogsPlaceFailsTheImport) {
  const TempDir dir;
  const fs::path good = dir.write("good.log", jobLine("a"));
  const fs::path fifo = dir.path() / "main.log";
  // Nothing opens the write end, so a plain blocking open for reading would hang the test here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  try {
    importStudioLogs({good, fifo});
    ADD_FAILURE() << "a FIFO was read as a log";
  } catch (const OmniLogImportError& error) {
    // The error carries just the file name, not the path, as the text for people below shows.
    EXPECT_EQ(error, OmniLogImportError::unreadableFile("main.log"));
    EXPECT_EQ(std::string(error.what()), "Could not read main.log.");
  }
}

// Running out of memory anywhere in an import fails it with a text for people, never the
// exception's name.
TEST(StudioLogImport, AnAllocationFailureFailsWithAPlainText) {
  const TempDir dir;
  // An event line makes the import ask newID for an id. Without such a line the throwing newID
  // would not be called and the import would succeed.
  const std::string nozzleCheck =
      "[2024-05-01 09:10:00.000] 'step:processEvent', {taskId: 'taskNoQueue', action: "
      "'start'}\n";
  const std::vector<fs::path> files = {
      dir.write("main.log", nozzleCheck),
      dir.write("main.log.gz", test_support::gzipMember(nozzleCheck)),
  };
  for (const fs::path& file : files) {
    StudioLogImportOptions options;
    // Stands in for an allocation that fails in the middle of parsing. The bad_alloc has to come
    // out as an OmniLogImportError from the plain and the gzip path alike.
    options.newID = []() -> UUID { throw std::bad_alloc(); };
    try {
      importStudioLogs({file}, options);
      ADD_FAILURE() << "the import went on without memory";
    } catch (const OmniLogImportError& error) {
      EXPECT_EQ(error, OmniLogImportError::outOfMemory());
      EXPECT_EQ(std::string(error.what()), "Not enough memory to read this log.");
    }
  }
}

// A stop asked for ends the import between pieces, also while a gzip file's decoder runs on
// its own thread (which ends with it).
TEST(StudioLogImport, AStopEndsTheImport) {
  const TempDir dir;
  std::string text;
  const std::string nozzleCheck =
      "[2024-05-01 09:10:00.000] 'step:processEvent', {taskId: 'taskNoQueue', action: "
      "'start'}\n";
  // About 40,000 bytes with an event at the start of each pair of lines, so nearly all the text is
  // still unread when the first id is asked for.
  for (int i = 0; i < 200; ++i) text += nozzleCheck + jobLine("j" + std::to_string(i));
  const std::vector<fs::path> files = {
      dir.write("main.log", text),
      dir.write("main.log.gz", test_support::gzipMember(text)),
      dir.write("logs.zip", test_support::buildZip({{.name = "main.log", .content = text}}).bytes),
  };
  for (const fs::path& file : files) {
    std::stop_source stop;
    StudioLogImportOptions options;
    options.stop = stop.get_token();
    options.plainPieceSize = 64;
    options.gzipPieceSize = 64;
    int ids = 0;
    // The first event id asks for the stop, well before the end of the text.
    options.newID = [&] {
      stop.request_stop();
      return fixture::counted(static_cast<std::uint64_t>(++ids));
    };
    EXPECT_THROW(importStudioLogs({file}, options), StudioLogImportCancelled) << file;
    // The first event line ends at byte 88, in the second 64-byte piece of a plain file, and the
    // next one ends near byte 290, in the fifth. A count of 1 shows that the import stopped in
    // between.
    EXPECT_EQ(ids, 1) << file;
  }
  // A token that is already stopped has to cancel the import too, not only one that is stopped on
  // the way.
  std::stop_source stopped;
  stopped.request_stop();
  StudioLogImportOptions options;
  options.stop = stopped.get_token();
  EXPECT_THROW(importStudioLogs({files[0]}, options), StudioLogImportCancelled);
}

// Across texts: a job in two texts is one job; the maintenance tie goes to the later text;
// the nozzle tracker does not carry over from one text to the next.
TEST(StudioLogImport, TextsAddUp) {
  const TempDir dir;
  // The first text gives job j its finish time, the second its name and processing time, so a
  // merged record needs both. The two maintenance counters carry the same time stamp, which makes
  // the tie, and a nozzle check starts in the first text and finishes 30 seconds later in the
  // second.
  const std::string first =
      "[2024-05-01 09:00:00.000] syncToCommonTasks [{id: 'j', status: 'FINISHED', finishTime: "
      "1714550000000}]\n"
      "[2024-05-01 09:00:00.000] x {head1StandardCleanCount: 5}\n"
      "[2024-05-01 09:10:00.000] 'step:processEvent', {taskId: 'taskNoQueue', action: 'start'}\n";
  const std::string second =
      "[2024-05-01 09:00:00.000] deviceHisTasks [{id: 'j', status: 'FINISHED', name: 'Tag', "
      "processingTime: 7}]\n"
      "[2024-05-01 09:00:00.000] y {head2FlashCleanCount: 5}\n"
      "[2024-05-01 09:10:30.000] 'step:processEvent', {taskId: 'taskNoQueue', action: 'finish'}\n";
  const auto result = importStudioLogs({dir.write("1.log", first), dir.write("2.log", second)});
  // One is the merged job j, the other the nozzle check.
  ASSERT_EQ(result.jobs.size(), 2u);
  const auto job = std::find_if(result.jobs.begin(), result.jobs.end(),
                                [](const CompletedJobRecord& r) { return r.taskID == "j"; });
  ASSERT_NE(job, result.jobs.end());
  EXPECT_EQ(job->name, "Tag");
  EXPECT_EQ(job->processingTime, 7);
  ASSERT_TRUE(result.maintenance);
  EXPECT_EQ(result.maintenance->values.head2FlashCleanCount, 5);
  // The later sample replaces the earlier one as a whole. If the values were merged, the 5 from
  // the first text would still be here.
  EXPECT_EQ(result.maintenance->values.head1StandardCleanCount, std::nullopt);
  // The finish in the second text makes a check that starts and ends at the finish.
  const Instant finish = *instantFromLocal({2024, 5, 1}, 9, 10, 30);
  const auto check = std::find_if(result.jobs.begin(), result.jobs.end(),
                                  [](const CompletedJobRecord& r) { return r.taskID != "j"; });
  ASSERT_NE(check, result.jobs.end());
  // The id is made from the finish in whole Unix seconds. Log stamps are local time, so the
  // expected value is worked out through instantFromLocal and holds in any time zone.
  EXPECT_EQ(check->taskID, "nozzle-check-" + std::to_string(wholeUnixSeconds(finish)));
  // Had the start in the first text been remembered, this would be 30.
  EXPECT_EQ(check->processingTime, 0);
}

}  // namespace
}  // namespace tintwell
