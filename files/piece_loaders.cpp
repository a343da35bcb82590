/*
 * Each piece is parsed on a thread of its own, and its rows are later handed to the loaded table
 * on that same thread. A piece moves through three atomics in turn: parsed turns true after the
 * parse, command leaves kWaiting for kMove or kDrop, and finished turns true once the rows are
 * moved or cleared. The caller sets the command, and the destructor drops any piece still waiting
 * so that no thread blocks forever.
 */
#include "files/piece_loaders.h"

#include <new>

namespace {

enum Command : int { kWaiting, kMove, kDrop };

bool tryMoveRows(LogTable& table, LogTable& rows) noexcept {
    try {
        table.appendMoved(rows);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

struct PieceLoaders::Piece {
    LogTable rows;
    std::atomic<bool> parsed{false};
    std::atomic<int> command{kWaiting};
    std::atomic<bool> finished{false};
    LogTable* target = nullptr;  // written before command turns kMove
    bool moved = false;          // read after finished turns true
    bool threaded = false;
    std::jthread thread;  // last: joined before the rest of the piece goes
};

PieceLoaders::PieceLoaders(std::size_t count, Parse parse)
    : m_count(count), m_parse(std::move(parse)), m_pieces(std::make_unique<Piece[]>(count)) {
    for (std::size_t k = 0; k < m_count; ++k) {
        Piece& piece = m_pieces[k];
        try {
            piece.thread = std::jthread(
                [this, &piece, k](const std::stop_token& stop) { run(piece, m_parse, k, stop); });
            piece.threaded = true;
        } catch (const std::exception&) {
            // No thread to be had: the piece is parsed here, and its rows move from here.
            m_parse(k, piece.rows, std::stop_token());
            piece.parsed.store(true, std::memory_order_release);
        }
    }
}

PieceLoaders::~PieceLoaders() {
    for (std::size_t k = 0; k < m_count; ++k)
        m_pieces[k].thread.request_stop();
    for (std::size_t k = 0; k < m_count; ++k) {
        // A piece whose caller chose neither moveInto nor drop is dropped, so its thread wakes,
        // clears its rows and ends before the jthreads join as the array is destroyed.
        if (m_pieces[k].command.load(std::memory_order_relaxed) == kWaiting) drop(k);
    }
}

void PieceLoaders::run(Piece& piece, const Parse& parse, std::size_t index,
                       const std::stop_token& stop) noexcept {
    parse(index, piece.rows, stop);
    piece.parsed.store(true, std::memory_order_release);
    piece.parsed.notify_all();
    // Blocks until moveInto or drop changes the command; target is read only after the acquire
    // load sees kMove.
    piece.command.wait(kWaiting, std::memory_order_acquire);
    if (piece.command.load(std::memory_order_acquire) == kMove) {
        piece.moved = tryMoveRows(*piece.target, piece.rows);
    } else {
        piece.rows.clear();
    }
    piece.finished.store(true, std::memory_order_release);
    piece.finished.notify_all();
}

void PieceLoaders::waitParsed(std::size_t piece) {
    m_pieces[piece].parsed.wait(false, std::memory_order_acquire);
}

bool PieceLoaders::moveInto(std::size_t index, LogTable& table) {
    Piece& piece = m_pieces[index];
    if (!piece.threaded) {
        // A piece without a thread moves its rows on the calling thread, and its command is still
        // set so that the destructor does not drop it.
        piece.command.store(kMove, std::memory_order_relaxed);
        return tryMoveRows(table, piece.rows);
    }
    piece.target = &table;
    piece.command.store(kMove, std::memory_order_release);
    piece.command.notify_all();
    piece.finished.wait(false, std::memory_order_acquire);
    return piece.moved;
}

void PieceLoaders::drop(std::size_t index) {
    Piece& piece = m_pieces[index];
    piece.command.store(kDrop, std::memory_order_release);
    piece.command.notify_all();
}
