// Export of a 10,000 x 60 grid to .xlsx, CSV and PDF, the locate search over
// 100,000 rows, and the figure columns of 10,000 and 100,000 rows x 14 widened
// to their widest figure (every row measured, as a table window does after a
// fill of rows held in memory), on the grids the windows show (FlexGrid over
// its model).
#include "bench/benchsize.h"
#include "platform/ui/columnfit.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgridaccess.h"
#include "platform/ui/gridprinter.h"
#include "shell/personlocate.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Times grid work on rows held in memory, with no database. fill() gives the cases their data:
// four text columns, then figures computed from row and column, so that runs compare like with
// like. Row 0 starts with 000001, 职员0, 部门0 and 干部, and its column 4 is 68 / 100 = 0.68; no figure
// exceeds 999.99. The column count is set before the rows go in, and the row list is moved into
// the model, not copied. The export cases differ only in the suffix they pass to exportTo(), while
// the search and widening cases call their functions directly.
void fill(wj::ui::FlexGrid& grid, int rows, int cols)
{
    QList<QVariantList> data;
    data.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QVariantList row;
        row.reserve(cols);
        row << u"%1"_s.arg(r + 1, 6, 10, QChar(u'0')) << u"职员%1"_s.arg(r % 997) << u"部门%1"_s.arg(r % 23)
            << (r % 3 ? u"工人"_s : u"干部"_s);
        for (int c = 4; c < cols; ++c)
            row << QString::number((r * 31 + c * 17) % 100000 / 100.0, 'f', 2);
        data << row;
    }
    grid.setCols(cols);
    grid.gridModel().setRows(std::move(data));
    QStringList headers;
    for (int c = 0; c < cols; ++c)
        headers << u"项目%1"_s.arg(c);
    grid.gridModel().setHeaderLabels(headers);
    for (int c = 0; c < cols; ++c)
        grid.setColWidth(c, 1000);
}

void exportTo(benchmark::State& state, const QString& suffix)
{
    wj::ui::FlexGrid grid;
    fill(grid, wj::bench::sized(10000), 60);
    wj::ui::FlexGridAccess access(grid);
    // The printer is set up once before the loop, so the time covers the export and not the
    // description of the 60 columns. It keeps a pointer to access, which therefore has to live as
    // long as the printer is used.
    wj::ui::GridPrinter printer;
    printer.objrtpBodyGrid = &access;
    printer.lngrtpPaperOrient = 1;
    printer.rtpPrintToFile(-1, {}, 0, 60);
    for (int c = 0; c < 60; ++c)
        printer.rtpPrintToFile(c, u"项目%1"_s.arg(c), c < 4 ? 10 : 7, c < 4 ? 50 : 16);
    // One folder for all iterations: later exports meet the file of the earlier one, and the
    // folder goes when the case ends.
    QTemporaryDir dir;
    for (auto _ : state) {
        QString reason;
        if (!printer.exportTo(dir.filePath(u"out."_s + suffix), &reason))
            state.SkipWithError(reason.toStdString().c_str());
    }
}

void BM_ExportXlsx(benchmark::State& state)
{
    exportTo(state, u"xlsx"_s);
}
void BM_ExportCsv(benchmark::State& state)
{
    exportTo(state, u"csv"_s);
}
void BM_ExportPdf(benchmark::State& state)
{
    exportTo(state, u"pdf"_s);
}

void BM_LocateSearch(benchmark::State& state)
{
    wj::ui::FlexGrid grid;
    fill(grid, wj::bench::sized(100000), 8);
    wj::ui::FlexGridAccess access(grid);
    // One object serves all iterations, and its matches are read after the loop, so the counter
    // shows the state the last search left.
    wj::shell::PersonLocate locate(wj::shell::LocateColumns::fromOption(u"3214"_s));
    const wj::shell::LocateRequest request{wj::shell::LocateRequest::By::Person, true, u"部门1"_s, u"职员9"_s, {}, {}};
    for (auto _ : state)
        benchmark::DoNotOptimize(locate.confirm(access, request));
    state.counters["matches"] = double(locate.matches().size());
}

void BM_WidenFigureColumns(benchmark::State& state)
{
    wj::ui::FlexGrid grid;
    fill(grid, int(state.range(0)), 14);
    // Columns 4 to 13 are the ones fill() gives figures; the four text columns before them keep
    // their alignment.
    for (int c = 4; c < 14; ++c)
        grid.gridModel().setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    for (auto _ : state) {
        state.PauseTiming();
        // Narrows the columns again with the clock stopped. Otherwise the second iteration would
        // start from columns already widened and measure less work.
        for (int c = 0; c < 14; ++c)
            grid.setColWidth(c, 500);
        state.ResumeTiming();
        wj::ui::widenFigureColumns(grid);
    }
}

BENCHMARK(BM_ExportXlsx)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ExportPdf)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LocateSearch)->Unit(benchmark::kMillisecond)->Iterations(5);
// The only case here that reads state.range(0), so it needs the sizes applied; the others fix
// their row counts in the code.
BENCHMARK(BM_WidenFigureColumns)->Apply(wj::bench::monthSizes)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // Has to precede the QApplication, which reads the variable when it is constructed. The grids
    // are widgets and cannot be created without that object.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
