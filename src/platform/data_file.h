// Opening the game's data files: never blocking on a FIFO or a device put where a file
// belongs, and saying once what is wrong with a file that cannot be used.
#pragma once
#include <cstddef>
#include <cstdio>

namespace vorlank {

constexpr size_t DATA_PROBLEM_SIZE = 160;

// Why a data file cannot be used: the system's reason, or "not a regular file".
struct DataProblem {
    bool absent = false;  // there is no such file, which the start-up check has said
    char why[DATA_PROBLEM_SIZE] = {};
};

// The regular file at path opened for reading, or nullptr with the problem filled in. It
// is opened without blocking and checked before a byte is read, so a FIFO is refused at
// once; reads then block as on any file.
std::FILE* open_data_file(const char* path, DataProblem& problem);

// Whether path is a regular file that opens for reading, for the loaders that take a path
// (the mixer's), so that they are never handed a FIFO.
bool data_file_usable(const char* path, DataProblem& problem);

// "PATH: WHY; CONSEQUENCE" on stderr, once for as long as the file keeps that problem: a
// stage's music is loaded at every stage start, and one line is enough. A missing file
// says nothing here; the start-up line has named it.
void report_data_problem(const char* path, const DataProblem& problem, const char* consequence);
// The file loaded: a later problem with it is new again.
void forget_data_problem(const char* path);
// Every file's problem is new again (a fresh start in the tests).
void forget_data_problems();

}  // namespace vorlank
