// The seed corpus and every reproducer of the fuzz harnesses (tests/data/fuzz/<entry>/) run through
// the harnesses' own entry functions, under the suite's sanitizers.

#include <gtest/gtest.h>

#include "fuzzentries.h"
#include "support/feedlog.h"

#include <QDir>

#include <string>

namespace {

class FuzzCorpus : public ::testing::TestWithParam<std::string_view>
{
};

TEST_P(FuzzCorpus, EveryFileOfTheCorpusIsReadWithoutFault)
{
    const std::string entry(GetParam());
    const QDir folder(QString::fromStdString(std::string(CORVALO_TEST_DATA) + "/fuzz/" + entry));
    const QStringList files = folder.entryList(QDir::Files, QDir::Name);
    EXPECT_FALSE(files.isEmpty()) << "no seed for " << entry;
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const std::string bytes = ReadFileBytes(folder.filePath(file).toStdString());
        EXPECT_TRUE(RunFuzzEntry(entry, bytes));
    }
}

INSTANTIATE_TEST_SUITE_P(Fuzz, FuzzCorpus, ::testing::ValuesIn(FuzzEntryNames),
                         [](const ::testing::TestParamInfo<std::string_view>& info) {
                             return std::string(info.param);
                         });

} // namespace
