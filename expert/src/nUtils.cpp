#include <orvelexpert/nUtils.h>

#include <vudevicpp/hresultexception.h>

namespace nUtils {

namespace {
const vudevicpp::ErrorLocation kUnknownProduct = {"nUtils", 79, "qvorvelvudeviexpert"};
}  // namespace

const char* modelNameFromProductId(std::uint32_t productId) {
    for (const ProductRow& row : kProducts) {
        if (row.productId == productId) return row.modelName;
    }
    throw vudevicpp::FailException(kUnknownProduct);
}

}  // namespace nUtils
