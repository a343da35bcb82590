#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>

#include "log/log_table.h"

/// The pieces of a large load, each parsed on a thread of its own into a table of its own.
/// Their rows then move behind the loaded table's, one piece at a time and in order, each on its
/// piece's thread: the memory that piece's rows leave is taken again there by the rows it
/// writes, so a load never holds its rows twice. Between the steps the loaded table belongs to
/// one thread at a time. Destroying the object asks every thread to stop, and joins it.
class PieceLoaders {
public:
    /// Fills `into` with the rows of piece `piece`; must not throw (a parse that runs out of
    /// memory says so in its own result). It may stop early once `stop` is requested: its rows
    /// are then no longer wanted.
    using Parse =
        std::function<void(std::size_t piece, LogTable& into, const std::stop_token& stop)>;

    /// Starts one thread per piece; a piece that gets no thread is parsed here and now.
    PieceLoaders(std::size_t count, Parse parse);
    ~PieceLoaders();
    PieceLoaders(const PieceLoaders&) = delete;
    PieceLoaders& operator=(const PieceLoaders&) = delete;

    std::size_t count() const { return m_count; }
    /// Waits until piece `piece` is parsed; its result is then visible to the caller.
    void waitParsed(std::size_t piece);
    /// Waits for the piece's parse, then moves its rows behind `table`'s and waits for that.
    /// False when memory ran out: `table` then keeps only the rows it had. Once per piece.
    bool moveInto(std::size_t piece, LogTable& table);
    /// The piece's rows are not wanted: they are dropped. Once per piece, instead of moveInto.
    void drop(std::size_t piece);

private:
    struct Piece;
    static void run(Piece& piece, const Parse& parse, std::size_t index,
                    const std::stop_token& stop) noexcept;

    std::size_t m_count;
    Parse m_parse;
    std::unique_ptr<Piece[]> m_pieces;
};
