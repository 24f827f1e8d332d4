// The run.

#include "run.h"

#include "banner.h"
#include "index.h"
#include "input.h"
#include "model.h"
#include "output.h"
#include "parser.h"
#include "reports.h"
#include "tables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>
#include <string>
#include <vector>

static const char CANNOT_READ[] = "Unable to open %s for reading.\n";
static const char IS_UTF16[] = "Unable to read %s: it is UTF-16 text; save it as UTF-8.\n";
static const char IS_CR_ALONE[] = "Unable to read %s: its lines end in CR alone; save it with LF or CR LF line ends.\n";
static const char CANNOT_OPEN[] = "Unable to open %s for writing.\n";
static const char IS_THE_INPUT[] = "Unable to open %s for writing: it is the input.\n";
static const char NOT_INCLUDABLE[] =
    "Unable to write %s: the index cannot include a file of that name (it holds a quote, a backslash or a control "
    "character).\n";
static const char NOT_INCLUDABLE_HEADER[] =
    "Unable to write %s: the source cannot include a file of that name (it holds a quote, a backslash or a control "
    "character).\n";
static const char NOT_IN_A_DEPFILE[] = "Unable to write %s: a depfile cannot name %s (it holds a line break).\n";
static const char IS_AN_OUTPUT[] = "Unable to open %s for writing: it is another of the run's outputs.\n";
static const char STRICT_REFUSED[] = "%s: %zu problem%s reported; with --strict, no output is put in place.\n";
static const char CANNOT_WRITE[] = "Unable to write %s.\n";
static const char NO_MEMORY[] = "Not enough memory to compile %s.\n";

// The files a run writes, in the order they are told and put in place:
// the source, the header, with --index the index's source and header,
// with --report the report, with --depfile the depfile, and with --stamp
// the stamp, last.  Each has the status of its kind.
enum
{
    SOURCE,
    HEADER,
    INDEX_SOURCE,
    INDEX_HEADER,
    REPORT_FILE,
    DEPFILE_FILE,
    STAMP_FILE,
    OUTFILES
};

struct OUTFILE
{
    OUTPUT out;
    std::string name;
    int status;
    bool wanted;
};

// Everything one run holds, given back at its end: the reports last (see
// REPORTS).
struct RUN
{
    const OPTIONS &options;
    INPUTFILE file;
    ENCYCLOPEDIA lore;
    REPORTS reports;
    OUTFILE files[OUTFILES];
    std::list<OUTFILE> parts;    // with --parts N, the sources NAME_2.cpp to NAME_N.cpp
};

// Every output, in the order they are put in place: the source and its
// parts first.
static std::vector<OUTFILE *> everyFile(RUN &run)
{
    std::vector<OUTFILE *> files = {&run.files[SOURCE]};
    for (OUTFILE &part : run.parts)
        files.push_back(&part);
    for (int i = HEADER; i < OUTFILES; i++)
        files.push_back(&run.files[i]);
    return files;
}

// The argument with the suffix in place of its extension.  Only a "." in
// the last path component starts an extension; on Windows a backslash
// separates components too.
static std::string derivedName(const char *path, const char *suffix)
{
    std::string name = path;
    size_t separator = name.find_last_of(PATH_SEPARATORS);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && (separator == std::string::npos || dot > separator))
        name.erase(dot);
    return name + suffix;
}

// True when `output` names the input file itself, through any spelling of
// its path or a link: opening it for writing would empty the input.
static bool isTheInput(const char *inputname, const std::string &output)
{
    return replace_sameFile(inputname, output.c_str());
}

// True when a file an option names (the report, the depfile, the stamp)
// would take the place of another output, through any spelling or link:
// one of the two would be lost.
static bool isAnotherOutput(RUN &run, const OUTFILE &named)
{
    for (const OUTFILE *file : everyFile(run))
        if (file != &named && file->wanted && replace_sameFile(named.name.c_str(), file->name.c_str()))
            return true;
    return false;
}

// What the outputs are named after: NAME with --name, else the input's
// name without its extension; in DIR with --output-dir, else beside the
// input.
static std::string outputStem(const OPTIONS &options)
{
    const std::string input = derivedName(options.input, "");
    const std::string stem = options.name ? options.name : fileNameOf(input);
    std::string directory = input.substr(0, input.size() - fileNameOf(input).size());
    if (options.outputDir)
    {
        // The current directory adds nothing to the names (a build tool's "." among them).
        directory = strcmp(options.outputDir, ".") == 0 ? "" : options.outputDir;
        if (!directory.empty() && !strchr(PATH_SEPARATORS, directory.back()))
            directory += '/';
    }
    return directory + stem;
}

// The header as the sources include it: by the name the format gives it,
// or with --name by its own.
static std::string includedHeader(const RUN &run)
{
    return run.options.name ? fileNameOf(run.files[HEADER].name) : "encyclopedia.h";
}

// Takes no memory: it runs where memory ran out.
static void discardAll(RUN &run)
{
    for (OUTFILE &file : run.files)
        output_discard(file.out);
    for (OUTFILE &part : run.parts)
        output_discard(part.out);
}

// The file a depfile's rule makes: the stamp, or else the source.
static std::string depfileTarget(const RUN &run)
{
    return run.options.stamp ? run.options.stamp : run.files[SOURCE].name;
}

// The names the arguments give, each checked to be a place for an output
// and not the input itself; 0, or the status of the first that is not.
static int nameOutputs(RUN &run)
{
    static const char *const SUFFIXES[INDEX_HEADER + 1] = {".cpp", ".h", "_index.cpp", "_index.h"};
    const OPTIONS &options = run.options;
    const std::string stem = outputStem(options);
    const char *const named[OUTFILES] = {nullptr, nullptr, nullptr, nullptr, options.report, options.depfile, options.stamp};
    for (int i = 0; i < OUTFILES; i++)
    {
        OUTFILE &file = run.files[i];
        file.wanted = i <= HEADER || (i <= INDEX_HEADER ? options.indexed : named[i] != nullptr);
        file.name = i <= INDEX_HEADER ? stem + SUFFIXES[i] : named[i] ? named[i] : "";
        file.status = i == HEADER || i == INDEX_HEADER ? STATUS_HEADER : STATUS_SOURCE;
    }
    for (size_t part = 2; part <= options.parts; part++)
    {
        run.parts.emplace_back();
        run.parts.back().name = stem + "_" + std::to_string(part) + ".cpp";
        run.parts.back().status = STATUS_SOURCE;
        run.parts.back().wanted = true;
    }
    for (const OUTFILE *file : everyFile(run))
        if (file->wanted && !replace_canTake(file->name.c_str()))
        {
            fprintf(stderr, REPLACE_NOT_A_FILE, file->name.c_str());
            return file->status;
        }
    const std::string &indexheader = run.files[INDEX_HEADER].name;
    if (options.indexed && !isIncludable(fileNameOf(indexheader)))
    {
        fprintf(stderr, NOT_INCLUDABLE, printable(indexheader).c_str());
        return STATUS_REFUSED;
    }
    if (options.name && !isIncludable(includedHeader(run)))
    {
        fprintf(stderr, NOT_INCLUDABLE_HEADER, printable(run.files[HEADER].name).c_str());
        return STATUS_REFUSED;
    }
    // A depfile is lines of names: a line break in one would end it.
    for (const std::string &named : {std::string(options.input), depfileTarget(run)})
        if (options.depfile && named.find_first_of("\r\n") != std::string::npos)
        {
            fprintf(stderr, NOT_IN_A_DEPFILE, options.depfile, printable(named).c_str());
            return STATUS_REFUSED;
        }
    return 0;
}

// The input as messages name it: with --source, the writer's own file,
// which a build step reads through a link of its own.
static const char *shownInput(const OPTIONS &options)
{
    return options.source ? options.source : options.input;
}

// The whole input read, before any output is touched; 0, or the status
// of a refusal.
static int readInput(RUN &run)
{
    const char *const name = shownInput(run.options);
    bool regular = true;
    if (!input_open(run.file, run.options.input, name, regular))
    {
        fprintf(stderr, regular ? CANNOT_READ : REPLACE_NOT_A_FILE_TO_READ, name);
        return STATUS_REFUSED;
    }
    if (input_isUtf16(run.file) || input_endsLinesInCrAlone(run.file, input_begin(run.file).next))
    {
        fprintf(stderr, input_isUtf16(run.file) ? IS_UTF16 : IS_CR_ALONE, name);
        return STATUS_REFUSED;
    }
    return 0;
}

// Every output opened before any is written; 0, or the status of the
// first that could not be, all given up.
static int openOutputs(RUN &run)
{
    const std::vector<OUTFILE *> files = everyFile(run);
    for (const OUTFILE *file : files)
    {
        // The files an option names, which may name another's place.
        const bool named = file == &run.files[REPORT_FILE] || file == &run.files[DEPFILE_FILE] ||
                           file == &run.files[STAMP_FILE];
        const char *const taken = !file->wanted                               ? nullptr
                                  : isTheInput(run.options.input, file->name) ? IS_THE_INPUT
                                  : named && isAnotherOutput(run, *file)      ? IS_AN_OUTPUT
                                                                              : nullptr;
        if (taken)
        {
            fprintf(stderr, taken, file->name.c_str());
            return file->status;
        }
    }
    std::vector<REPLACE_OPENED> opened;
    for (OUTFILE *file : files)
        opened.push_back(file->wanted && file != &run.files[STAMP_FILE] ? output_open(file->out, file->name.c_str())
                                                                        : REPLACE_OPEN);
    for (size_t i = 0; i < files.size(); i++)
        if (opened[i] != REPLACE_OPEN)
        {
            fprintf(stderr, opened[i] == REPLACE_NOT_REGULAR ? REPLACE_NOT_A_FILE : replace_refusal(opened[i], CANNOT_OPEN),
                    files[i]->name.c_str());
            discardAll(run);
            return files[i]->status;
        }
    return 0;
}

// The fixed openings, the tables of every book and the closings; then
// the reports, the index and the report file.
static void writeOutputs(RUN &run, const char *invocation)
{
    const OPTIONS &options = run.options;
    OUTPUT &source = run.files[SOURCE].out, &header = run.files[HEADER].out;
    const std::string guard = guardName(options, run.files[HEADER].name);
    writeBanner(header, run.files[HEADER].name.c_str(), invocation);
    writeBanner(source, run.files[SOURCE].name.c_str(), invocation);
    openGuard(header, guard);
    writeTablesOpening(source, header, options, includedHeader(run));
    std::vector<OUTPUT *> sources = {&source};
    for (OUTFILE &part : run.parts)
    {
        writeBanner(part.out, part.name.c_str(), invocation);
        writeSourceOpening(part.out, options, includedHeader(run));
        sources.push_back(&part.out);
    }

    INPUT in = input_begin(run.file);
    if (run.reports.sourcename)
        reports_checkBytes(run.reports, in.text, in.size, in.next);
    const INPUT body = in;
    parseEncyclopedia(in, run.lore, run.reports);
    writeTables(sources.data(), sources.size(), header, run.lore, body, options, run.reports);
    if (run.reports.sourcename)
        reports_tell(run.reports);
    closeNamespace(header, options);
    for (OUTPUT *out : sources)
        closeNamespace(*out, options);
    closeGuard(header, guard);
    if (options.indexed)
    {
        writeIndexSource(run.files[INDEX_SOURCE].out, run.files[INDEX_SOURCE].name, invocation, includedHeader(run),
                         run.files[INDEX_HEADER].name, run.lore, options);
        writeIndexHeader(run.files[INDEX_HEADER].out, run.files[INDEX_HEADER].name, invocation, options);
    }
    if (options.report)
        reports_write(run.reports, run.files[REPORT_FILE].out);
    if (options.depfile)
        output_pieces(run.files[DEPFILE_FILE].out, replace_makeName(depfileTarget(run)).c_str(), ": ",
                      replace_makeName(options.input).c_str(), "\n");
}

static int giveUp(RUN &run, const OUTFILE &failed)
{
    discardAll(run);
    fprintf(stderr, CANNOT_WRITE, failed.name.c_str());
    return failed.status;
}

// The outputs whole, or none of them: all are put in place, the source
// first, only when all were written whole, in one phase that the signals
// which end a run wait for (a new source never stands beside an old
// header).  The first that failed is told.  New bytes the same as a
// target's leave it as it was, its time too, so that nothing that
// includes it is built again.
static int finish(RUN &run)
{
    const std::vector<OUTFILE *> files = everyFile(run);
    OUTFILE &stamp = run.files[STAMP_FILE];
    std::vector<char> written(files.size());
    for (size_t i = files.size(); i-- > 0;)
        written[i] = !files[i]->wanted || files[i] == &stamp || output_close(files[i]->out);
    // The stamp is made once every other output is whole, so that it is
    // the newest file of the run.
    if (stamp.wanted && std::all_of(written.begin(), written.end() - 1, [](char whole) { return whole != 0; }))
    {
        const REPLACE_OPENED opened = output_open(stamp.out, stamp.name.c_str(), true);
        if (opened != REPLACE_OPEN)
        {
            discardAll(run);
            fprintf(stderr, opened == REPLACE_NOT_REGULAR ? REPLACE_NOT_A_FILE : replace_refusal(opened, CANNOT_OPEN),
                    stamp.name.c_str());
            return stamp.status;
        }
        written.back() = output_close(stamp.out);
    }
    std::vector<OUTFILE *> wanted;
    std::vector<REPLACEMENT *> replacements;
    for (size_t i = 0; i < files.size(); i++)
    {
        if (!written[i])
            return giveUp(run, *files[i]);
        if (files[i]->wanted)
        {
            wanted.push_back(files[i]);
            replacements.push_back(&files[i]->out.file);
        }
    }
    const size_t placed = replace_commitAll(replacements.data(), replacements.size());
    return placed == replacements.size() ? 0 : giveUp(run, *wanted[placed]);
}

// Each step, each a refusal that ends the run; memory refused anywhere
// ends it here.
static int runSteps(RUN &run, const char *invocation)
{
    const char *const inputname = run.options.input;
    const char *const shown = shownInput(run.options);
    int status = 0;
    try
    {
        // A name that no output can take is refused before anything is read.
        if ((status = nameOutputs(run)) != 0 || (status = readInput(run)) != 0 || (status = openOutputs(run)) != 0)
            return status;
        writeOutputs(run, invocation);
        if (!input_unchanged(run.file, inputname))
        {
            discardAll(run);
            fprintf(stderr, INPUT_CHANGED, shown);
            return STATUS_REFUSED;
        }
        const size_t problems = run.reports.told.size();
        if (run.options.strict && problems > 0)
        {
            discardAll(run);
            fprintf(stderr, STRICT_REFUSED, shown, problems, problems == 1 ? "" : "s");
            return STATUS_STRICT;
        }
        return finish(run);
    }
    catch (const std::bad_alloc &)
    {
        discardAll(run);
        fprintf(stderr, NO_MEMORY, shown);
        return STATUS_NO_MEMORY;
    }
}

int lorewright_run(const OPTIONS &options, const char *invocation)
{
    RUN run{options, {}, {}, {}, {}, {}};
    // Problems are gathered by line where they are asked for: told on
    // standard error with --source, written as data with --report.
    run.reports.sourcename = options.source ? options.source : options.report || options.strict ? options.input : nullptr;
    run.reports.allBidi = options.allBidi;
    const int status = runSteps(run, invocation);
    discardAll(run);
    model_release(run.lore);
    input_release(run.file);
    return status;
}
