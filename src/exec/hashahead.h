// Option h: the commands of a tree are resolved before it runs.
#pragma once

struct command_node;

// 0, or -1 after a message.
int hashahead_check(command_node* node);
