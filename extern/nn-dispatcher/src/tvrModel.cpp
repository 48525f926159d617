/*
 * Keeps the caller's pointer and byte count in a small heap record; destruction frees that record
 * and leaves the model bytes alone.
 */
#include "nn-dispatcher/tvrModel.h"

namespace tavrin::NNPredictionDispatcher::v2::_onnx
{
struct tvrModel::Record
{
    const char* data;
    size_t size;
};

tvrModel::tvrModel (const char* data, size_t sizeInBytes) : record (new Record { data, sizeInBytes }) {}

tvrModel::~tvrModel()
{
    delete record;
}

const char* tvrModel::getData() const
{
    return record->data;
}

size_t tvrModel::getSize() const
{
    return record->size;
}
} // namespace tavrin::NNPredictionDispatcher::v2::_onnx
