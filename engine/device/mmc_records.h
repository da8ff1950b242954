#pragma once
// Plain records the command routines fill from drive answers (host byte
// order). Drives send every multi-byte field big-endian; the routines convert.
#include <cstdint>

// One track of READ TOC format 0.
struct _CDC_TOC_DESC {
  uint8_t adr = 0;
  uint8_t control = 0; // bit 2 (value 4) set: data track
  uint8_t track_number = 0;
  uint32_t start_lba = 0;
  uint8_t reserved = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  uint8_t frame = 0;
};

// READ DISC INFORMATION.
struct _CDC_DISC_INFO {
  uint8_t disc_status = 0;        // 0 blank, 1 incomplete, 2 complete
  uint8_t last_session_state = 0; // 0 empty
  uint8_t erasable = 0;
  uint8_t first_track = 0;
  uint8_t sessions = 0;
  uint8_t first_track_last_session = 0;
  uint8_t last_track_last_session = 0;
  uint8_t disc_type = 0;
  uint32_t disc_id = 0;
  uint8_t last_session_lead_in[4] = {};   // reserved, minute, second, frame
  uint8_t last_possible_lead_out[4] = {}; // reserved, minute, second, frame
  uint8_t background_format_status = 0;
};

// MODE SENSE page 0x2A. Speeds in kB/s.
struct _CDC_CAPABILITIES {
  uint8_t read_cdr = 0;
  uint8_t read_cdrw = 0;
  uint8_t method2 = 0;
  uint8_t read_dvdrom = 0; // the five DVD flags are filled by GetWriteSpeeds only
  uint8_t read_dvdr = 0;
  uint8_t read_dvdram = 0;
  uint8_t write_cdr = 0;
  uint8_t write_cdrw = 0;
  uint8_t test_write = 0;
  uint8_t write_dvdr = 0;
  uint8_t write_dvdram = 0;
  uint16_t max_read_speed = 0;
  uint16_t buffer_size_kb = 0;
  uint16_t current_read_speed = 0;
  uint16_t max_write_speed = 0;     // filled only for CD writers
  uint16_t current_write_speed = 0; // filled only for CD writers
  uint8_t lock_supported = 0;
  uint8_t locked = 0;
};

// One write-speed descriptor of page 0x2A.
struct _CDC_WRITE_SPEED_DESC {
  uint8_t reserved = 0;
  uint8_t rotation_control = 0;
  uint16_t write_speed = 0; // kB/s
};

// One profile of GET CONFIGURATION's profile list.
struct _CDC_DEVICE_PROFILE {
  uint16_t profile = 0;
  uint8_t current = 0;
};

// One descriptor of READ FORMAT CAPACITIES.
struct _CDC_FORMAT_CAPACITY_DESCRIPTOR {
  uint32_t blocks = 0;
  uint8_t format_type = 0;
  uint8_t descriptor_type = 0; // 1 unformatted, 2 formatted, 3 no medium
  uint32_t parameter = 0;      // 24 bits
};

// The first write-speed descriptor of GET PERFORMANCE. Speeds in kB/s.
struct _CDC_PERFORMANCE {
  uint8_t flags = 0; // WRC, RDD, Exact, MRW
  uint32_t end_lba = 0;
  uint32_t read_speed = 0;
  uint32_t write_speed = 0;
};

// Input of SetStreaming; sizes in kB, times in ms.
struct _CDC_STREAMING_DESC {
  uint8_t flags = 0;
  uint32_t start_lba = 0;
  uint32_t end_lba = 0;
  uint32_t read_size = 0;
  uint32_t read_time = 0;
  uint32_t write_size = 0;
  uint32_t write_time = 0;
};

// READ TRACK INFORMATION.
struct _CDC_TRACK_INFO {
  uint8_t track_number = 0;
  uint8_t session_number = 0;
  uint8_t damage = 0;
  uint8_t copy = 0;
  uint8_t track_mode = 0;
  uint8_t data_mode = 0;
  uint8_t rt_blank_packet_fp = 0; // RT, Blank, Packet, FP in bits 3..0
  uint8_t lra_valid = 0;
  uint8_t nwa_valid = 0;
  uint32_t track_start = 0;
  uint32_t next_writable = 0;
  uint32_t free_blocks = 0;
  uint32_t fixed_packet_size = 0;
  uint32_t track_size = 0;
  uint32_t last_recorded = 0;
};
