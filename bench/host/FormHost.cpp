// The whole program on the receive path: the real main form, built as main() builds it,
// with port 1 (SERIPORT_COM1, set by the driver) started by its own button. Every line
// the log gets is read back from the log's model as it is inserted, so the check sees
// every Input read, in unlimited and in 40-line mode alike, without touching the program.
#include <unistd.h>

#include <QApplication>
#include <cstdio>

#include "bench/host/MainForm.h"
#include "bench/host/Receiver.h"
#include "platform/vcl/LogModel.h"
#include "platform/vcl/LogView.h"
#include "src/app/Unit1.h"

namespace {

// " 41    65    A": the first character's code in hex and decimal, then the chunk.
// Returns where the chunk starts, or 0 when the line does not have that shape.
std::size_t ChunkStart(const std::string& line) {
    if (line.size() < 13 || line[0] != ' ') return 0;
    const int code = std::stoi(line.substr(1, 2), nullptr, 16);
    const std::string decimal = std::to_string(code);
    const std::size_t start = 1 + 2 + 4 + decimal.size() + 4;
    if (line.size() <= start || line.compare(3, 4, "    ") != 0 ||
        line.compare(7, decimal.size(), decimal) != 0 ||
        static_cast<unsigned char>(line[start]) != code)
        return 0;
    return start;
}

}  // namespace

int main(int argc, char** argv) {
    const bench::HostOptions options = bench::ParseHostOptions(argc, argv);
    ShowMainForm(argc, argv);

    bench::Receiver receiver(options);
    auto* view = qobject_cast<LogView*>(Form1->ListBox1->Widget());
    TLogModel* model = view ? view->Model() : nullptr;
    if (!model) {
        std::printf("error the log is not a TLogModel\n");
        return 1;
    }
    QObject::connect(model, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) {
                         for (int row = first; row <= last; ++row) {
                             const std::string& line = model->Line(row);
                             const std::size_t start = ChunkStart(line);
                             if (start == 0) {
                                 receiver.BadLine();
                                 continue;
                             }
                             receiver.Chunk(line.data() + start, line.size() - start);
                         }
                     });

    if (options.limited) Form1->CheckBox1->SetChecked(true);
    if (options.rate) {
        TStrings& rates = Form1->ComboBox2->Items();
        for (int i = 0; i < rates.Count(); ++i)
            if (rates[i].Bytes() == std::to_string(options.rate)) Form1->ComboBox2->SetItemIndex(i);
    }
    Form1->Button3->Click();
    if (!Form1->MSComm1->PortOpen()) {
        std::printf("error port 1 did not open\n");
        return 1;
    }
    receiver.Ready("mode=program");
    QApplication::exec();
    // As the program's window does when it closes: a recording (SERIPORT_CAPTURE) writes
    // what it still gathers.
    if (Form1->MSComm1->PortOpen()) Form1->MSComm1->SetPortOpen(false);
    std::fflush(stdout);
    _exit(0);
}
