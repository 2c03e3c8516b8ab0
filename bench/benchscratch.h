#pragma once

// Every temporary file of a benchmark run goes into one folder that is removed when the run ends:
// the races the benchmarks decode once are kept for the whole run and never freed, so their own
// temporary folders would otherwise stay behind (half a gigabyte each).

#include <QByteArray>
#include <QTemporaryDir>

class BenchScratchFolder
{
public:
    BenchScratchFolder()
    {
        if (folder_.isValid())
            qputenv("TMPDIR", folder_.path().toLocal8Bit());
    }

private:
    QTemporaryDir folder_;
};
