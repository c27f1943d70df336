#pragma once
// Fixed page geometry in cells.

namespace tapestra::render {

constexpr int kPageColumns = 80;
constexpr int kPageRows = 25;

}  // namespace tapestra::render
