#pragma once

namespace vorn {

// Starts vorn and runs it until its window closes.
void run();

} // namespace vorn
