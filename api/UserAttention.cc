#include "api/UserAttention.h"

namespace nimbral {
namespace {

UserAttention* g_attention = nullptr;

}  // namespace

UserAttention* GetUserAttention() { return g_attention; }
void SetUserAttention(UserAttention* attention) { g_attention = attention; }

}  // namespace nimbral
