// The program's frames on the real screen, for each way of reaching it, one after the other in
// one run, each scenario's figures printed as it ends (tools/screen_bench.py runs this over a
// patterned screen and adds the idle figures).
//
//   emberwisp_screen_bench.exe [costs] [burst] [sustained] [layer]
//                                        (costs, burst and sustained when none is named)
//
// Each scenario lives in a file of its own (see scenarios.h); each target is printed as met or
// missed beside its figure with why it is there, each constant the program was tuned with beside
// what it measures, and what the program is only compared with as a baseline, with no target.

#include <cstdio>
#include <string>

#include "bench_stats.h"
#include "scenarios.h"
#include "settings.h"
#include "spark_engine.h"
#include "tick_bench.h"
#include "workers.h"

int main(int argc, char** argv)
{
    bool costs = argc == 1;
    bool burst = argc == 1;
    bool sustained = argc == 1;
    bool layer = false;
    for (int i = 1; i < argc; ++i) {
        const std::string command = argv[i];
        if (command == "costs") {
            costs = true;
        } else if (command == "burst") {
            burst = true;
        } else if (command == "sustained") {
            sustained = true;
        } else if (command == "layer") {
            layer = true;
        } else {
            std::fprintf(stderr, "usage: emberwisp_screen_bench [costs] [burst] [sustained] [layer]\n");
            return 2;
        }
    }
    const CSparkEngine engine; // loads the default settings
    bench::Table table;
    if (costs) {
        RunCopyCosts(table);
        table.Print();
    }
    if (burst) {
        RunClickBurst(table);
        table.Print();
    }
    const bool ran = !sustained || RunSustainedDrag(table);
    if (sustained && ran) {
        AddWindowsTickModel(table);
    }
    table.Print();
    if (layer) {
        RunCompositedLayer(table);
        table.Print();
    }
    return ran ? 0 : 1;
}
