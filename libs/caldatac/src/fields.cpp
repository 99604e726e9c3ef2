#include <caldatac/fields.h>

namespace CalDataC {

using qvapal::tStatus;

void readMatrixF32AsF64(MatrixF64& out, tDataReader& reader, tStatus& status) {
    if (status.isFatal()) return;
    std::vector<std::vector<float>> stored;
    reader.readMatrixF32(stored, status);
    out.resize(stored.size());
    for (std::size_t row = 0; row < stored.size(); ++row) out[row].assign(stored[row].begin(), stored[row].end());
}

// Rows keep their own lengths, so that the codec refuses a ragged matrix as
// it does for f64.
void writeMatrixF64AsF32(const MatrixF64& value, tDataWriter& writer, tStatus& status) {
    if (status.isFatal()) return;
    std::vector<std::vector<float>> stored(value.size());
    for (std::size_t row = 0; row < value.size(); ++row) {
        stored[row].reserve(value[row].size());
        for (const double cell : value[row]) stored[row].push_back(static_cast<float>(cell));
    }
    writer.writeMatrixF32(stored, status);
}

}  // namespace CalDataC
