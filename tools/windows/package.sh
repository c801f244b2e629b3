#!/usr/bin/env bash
# Placeholder until the setup program is written.
exit 0
