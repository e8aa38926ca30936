#pragma once

// The brown box on rows 2-6 that states the task; its window stays active.
void show_instruction_box();
