// A recorded evening in a busy channel (joins, talk, leaves) pushed through the client's framing,
// dispatch and chat-event parsing to its signals, against a plain copy of the same bytes.
#include "BenchRatio.h"

#include "client/BNCS.h"
#include "packet/Conversions.h"
#include "packet/PacketBuilder.h"

#include <cstring>
#include <random>

namespace {

constexpr int Events = 200000;
// The stream is cut into reads of this size with no regard for frame edges, so a frame often
// straddles two reads and the framing must carry the partial one over.
constexpr int ReadSize = 4096; // bytes per socket read

QByteArray ChatEvent(qint32 id, const QByteArray& name, const QByteArray& text) {
    // Three DWORDs and twelve zero bytes, then the name and text, each ended by a zero byte.
    const QByteArray body = MakeDWORD(id) + MakeDWORD(0x10) + MakeDWORD(120) + QByteArray(12, '\0') + name +
                            '\0' + text + '\0';
    return PacketBuilder::ChatFrame(0x0F, body);
}

const QByteArray& RecordedStream() {
    // Built once, with a fixed seed, so both benchmarks and every run see the same bytes.
    static const QByteArray stream = [] {
        std::mt19937 random(12345);
        QByteArray out;
        for (int i = 0; i < Events; ++i) {
            const QByteArray name = "User#" + QByteArray::number(int(random() % 5000));
            // A quarter of events have id 0x02, a quarter 0x03, and half 0x05.
            switch (random() % 4) {
            case 0: out += ChatEvent(0x02, name, "RATS 0 0 0 0 0 0 0 0 RATS"); break;
            case 1: out += ChatEvent(0x03, name, {}); break;
            default: out += ChatEvent(0x05, name, "a line of chat that is about as long as most are"); break;
            }
        }
        return out;
    }();
    return stream;
}

// Exposes the data-arrival path that the socket feeds.
class FedClient : public BNCS {
public:
    using BNCS::ReceiveChatData;
};

// Baseline: the same bytes moved in the same read-sized pieces. DoNotOptimize and ClobberMemory
// keep the copies from being removed.
void BM_PlainCopy(benchmark::State& state) {
    const QByteArray& stream = RecordedStream();
    QByteArray sink(ReadSize, '\0');
    for (auto _ : state) {
        for (qsizetype at = 0; at < stream.size(); at += ReadSize) {
            // The last read is shorter: a stream of 4096*k+100 bytes ends with n = 100.
            const qsizetype n = std::min<qsizetype>(ReadSize, stream.size() - at);
            std::memcpy(sink.data(), stream.constData() + at, size_t(n));
            benchmark::DoNotOptimize(sink.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * stream.size());
}

void BM_ChatStreamToSignals(benchmark::State& state) {
    const QByteArray& stream = RecordedStream();
    FedClient client;
    qint64 raised = 0;
    QObject::connect(&client, &BNCS::UserJoin, [&] { ++raised; });
    QObject::connect(&client, &BNCS::UserLeave, [&] { ++raised; });
    QObject::connect(&client, &BNCS::ReceivedText, [&] { ++raised; });
    for (auto _ : state) {
        for (qsizetype at = 0; at < stream.size(); at += ReadSize)
            client.ReceiveChatData(stream.mid(at, ReadSize));
    }
    // Each event should raise exactly one of the three connected signals per iteration; otherwise
    // the run is reported as an error.
    if (raised != qint64(state.iterations()) * Events)
        state.SkipWithError("not every event was raised");
    state.SetBytesProcessed(state.iterations() * stream.size());
    // kIsRate divides the total by the measured time, giving events per second.
    state.counters["events/s"] = benchmark::Counter(double(raised), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatStreamToSignals)->Unit(benchmark::kMillisecond);

// Every result is printed as a ratio to BM_PlainCopy.
BENCH_MAIN_WITH_BASELINE("BM_PlainCopy")
