// Placement of a large diagram (not a test):
//   bin/zvdiagrambench [BOXES] [EDGES_PER_BOX]
// Lays out a call-graph-like DAG (boxes in ranks, each calling boxes of
// later ranks) and a star (one box calling all others), then writes and
// reads the diagram document; prints the times and the peak memory.
#include "controls/diagramview/core/DiagramDocument.h"
#include "controls/diagramview/core/Placement.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

// Times automatic placement on two generated diagrams and one write and read of the first, after
// it has been placed. Boxes and edges meet only through the key text built from a box's index, so
// AddBoxes and AddEdge must spell it alike. A failed placement or read is marked in the printed
// line, while the exit status stays 0.
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives this in KiB, as the highest value since the process started, so it never falls
    // between calls.
    return usage.ru_maxrss;
}

void AddBoxes(diagram::Diagram& d, int count) {
    for (int i = 0; i < count; ++i)
        d.AddBox(diagram::Box{.key = QString("PROGRAM|P%1").arg(i), .text = QString("PROGRAM%1").arg(i)});
}

void AddEdge(diagram::Diagram& d, int from, int to) {
    const QString a = QString("PROGRAM|P%1").arg(from), b = QString("PROGRAM|P%1").arg(to);
    d.AddEdge(diagram::Edge{.key = diagram::EdgeKey(a, "Calls", b), .from = a, .to = b});
}

void Place(const char* name, diagram::Diagram& d) {
    QString error;
    const auto start = Clock::now();
    const bool placed = diagram::AutoPlace(d, error);
    // The counts come from the diagram itself, not from the numbers asked for.
    std::printf("%-6s %5d boxes %5d edges  placement %.2f s%s  extent %.0f x %.0f\n", name, d.BoxCount(), d.EdgeCount(),
                Seconds(start), placed ? "" : " FAILED", d.Settings().width, d.Settings().height);
}

}  // namespace

int main(int argc, char** argv) {
    const int boxes = argc > 1 ? std::atoi(argv[1]) : 3000;
    const double edgesPerBox = argc > 2 ? std::atof(argv[2]) : 1.0;
    // The fixed seed gives the same graph on each run, so times can be compared.
    std::mt19937 random(7);

    diagram::Diagram dag;
    AddBoxes(dag, boxes);
    const int edges = static_cast<int>(boxes * edgesPerBox);
    // Gives box i one caller with a lower index; box 1 can only get box 0.
    for (int i = 1; i < boxes; ++i) AddEdge(dag, static_cast<int>(random() % i), i);  // every box reached
    // Counting starts at the boxes - 1 edges already added. With 3000 boxes and 2 edges per box,
    // 3001 more tries follow; at 0.5 there are none, and the 2999 edges stay.
    for (int i = boxes - 1; i < edges; ++i) {
        int a = static_cast<int>(random() % boxes), b = static_cast<int>(random() % boxes);
        // A skipped pair is not drawn again, so the total may fall short.
        if (a == b) continue;
        // Edges run from the lower index to the higher, which keeps the graph free of cycles.
        if (a > b) std::swap(a, b);
        AddEdge(dag, a, b);
    }
    Place("dag", dag);

    diagram::Diagram star;
    AddBoxes(star, boxes);
    for (int i = 1; i < boxes; ++i) AddEdge(star, 0, i);
    Place("star", star);

    auto start = Clock::now();
    const QByteArray text = diagram::WriteDiagramDocument(dag);
    const double write = Seconds(start);
    diagram::Diagram read;
    QString error;
    // Restarted so that the read time leaves out the write.
    start = Clock::now();
    const bool ok = diagram::ReadDiagramDocument(text, read, error);
    std::printf("document %lld bytes  write %.3f s  read %.3f s%s\n", static_cast<long long>(text.size()), write,
                Seconds(start), ok ? "" : " FAILED");
    std::printf("peak memory %ld KiB\n", PeakKiB());
    return 0;
}
