#pragma once

// One entry function per reader of outside input. The libFuzzer harnesses of this folder call
// them with the fuzzer's bytes, and the test suite calls them with every file of tests/data/fuzz
// (the seed corpus and the reproducers), so a reproducer runs under the sanitizers in every test
// run. Each entry gives the bytes to the reader as the program would (a feed buffer, a file in a
// folder of its own, a memory stream) on fresh state, and returns normally whatever the bytes are:
// a reader's refusal is its expected answer; a crash, a sanitizer report or a hang is the fault.

#include <cstddef>
#include <cstdint>
#include <string_view>

// The names of the entries, as the corpus folders and the harnesses are named.
inline constexpr std::string_view FuzzEntryNames[] = {
    "feed",           "snapshot",     "sessionfile",     "telemetry",     "ini",
    "entrylist",      "textfile",     "rmonitor",        "trackmap",      "json",
    "settingsimport", "replayzip",    "programsettings", "uploadconfig",  "updaterversion",
    "updatezip",      "websocket",    "trackdefinition", "fueleconomy",   "csvimport",
    "fieldfile",      "customwindow", "sheetwriter",     "userstatement", "mergefile",
    "rawlogtail",     "runmark"};

// Runs the named entry on the bytes; false for a name that is none of FuzzEntryNames.
bool RunFuzzEntry(std::string_view name, std::string_view bytes);

// Raw feed bytes through framing, dispatch and every decoder, on a fresh model and session
// database, in pieces of varied size as a connection delivers them.
void FuzzFeed(std::string_view bytes);
// A session snapshot body (ApplySessionSnapshot) on a fresh model.
void FuzzSnapshotBody(std::string_view bytes);
// A ".bin" session file (LoadSessionFile).
void FuzzSessionFile(std::string_view bytes);
// A telemetry file (LoadTelemetry).
void FuzzTelemetryFile(std::string_view bytes);
// An ini file read through IniFile, every section and key of it.
void FuzzIniFile(std::string_view bytes);
// A class's entry list, as a text list or (first byte odd) an ini list, applied to a car.
void FuzzEntryList(std::string_view bytes);
// A UTF-16 text file (LoadUnicodeTextFile).
void FuzzTextFile(std::string_view bytes);
// An RMonitor recording read and converted to this program's feed.
void FuzzRMonitorRecording(std::string_view bytes);
// A track map (point,distance,X,Y lines) read and laid out as a track.
void FuzzTrackMap(std::string_view bytes);
// JSON text (UTF-8) parsed; a document that parses is written (compact and indented, as text and
// as UTF-8) and must parse back and write again to the same text: the writer never writes what
// its parser refuses.
void FuzzJson(std::string_view bytes);
// Web-socket feed text (JSON lines) in messages of varied size as the socket delivers them, applied
// to a fresh model: no lap records far ahead of the cars' own laps, and the error log keeps to its
// line and size bounds.
void FuzzWebSocketFeed(std::string_view bytes);
// A settings archive imported into a data folder holding a present upload config: afterwards the
// folder holds only plain settings files (no folder, link or other kind) within the size caps.
void FuzzSettingsImport(std::string_view bytes);
// A replay zip extracted into a folder holding a link "out" to a folder outside: nothing is ever
// written outside, and the replay file is one the extraction wrote or took.
void FuzzReplayZip(std::string_view bytes);
// A program settings file read as start-up and a template load read it (the folder keys set to
// the entries' folder first); column lists stay within MaxLayoutColumns.
void FuzzProgramSettings(std::string_view bytes);
// An upload config read for its [FTP] and [Support] servers.
void FuzzUploadConfig(std::string_view bytes);
// The updater's version file read as a check reads it: a version that does not read as numbers
// leaves the state unknown and Download disabled.
void FuzzUpdaterVersionFile(std::string_view bytes);
// A downloaded update zip installed (its published digest matching): only the program's entry is
// taken, into the download folder, and nothing else is written.
void FuzzUpdateZip(std::string_view bytes);
// A map's track definition (.ini beside its point file) loaded for the main map, every question
// answered Yes: only a track or timeline message reaches the decoder.
void FuzzTrackDefinition(std::string_view bytes);
// FuelEconomy.ini (first byte odd) or a fuel-economy CSV import (first byte even): economies read
// are positive, car numbers imported can name a section.
void FuzzFuelEconomy(std::string_view bytes);
// A CSV file of the import commands read and split into fields.
void FuzzCsvImport(std::string_view bytes);
// A live window's field file read; the row read is written and reads back the same.
void FuzzFieldFile(std::string_view bytes);
// The custom window's set-up answers (one a line) read as times, durations and transparency.
void FuzzCustomWindowTexts(std::string_view bytes);
// Lines written as cell texts (the first also as the sheet name) by the workbook writer: the file
// is well-formed and reads back with every text.
void FuzzSheetWriter(std::string_view bytes);
// A statement the user types (the custom statement, a time card's query), prepared and read on the
// user connection to a session database: refused, or read a bounded number of steps and rows.
void FuzzUserStatement(std::string_view bytes);
// A file merged into the session database (Merge Sessions), after the check of a chosen session
// database file: the merged file is only read.
void FuzzMergeFile(std::string_view bytes);
// A raw log's tail past the stored text's mark: the first two bytes give the mark's length (their
// low 11 bits) and whether the log's name is a link to it (the top bit of the second), then come
// the mark and the log. The text past the mark is what follows its last place in the log's feed
// text, and a link is not read.
void FuzzRawLogTail(std::string_view bytes);
// A run mark left by an earlier run, read, kept up to date and removed as a run does (a first byte
// that is odd makes the mark a link to a file of the user's holding the bytes): the file behind a
// link is never written, and the clean end leaves nothing at the mark's name.
void FuzzRunMark(std::string_view bytes);
